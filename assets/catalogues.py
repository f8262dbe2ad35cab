"""The languages of the grown-ups' words: every po/<code>.po, compiled by msgfmt and read with gettext.

A line a catalogue does not translate (missing or fuzzy) stays English, as gettext leaves it; the
catalogue tests (tests/assets) make sure none is shipped that way. The build writes the list of
languages it drew, English first, as lang/languages.txt, which the host reads to choose one.
"""
import gettext
import os
import re
import subprocess

SOURCE = "en"
LIST = os.path.join("lang", "languages.txt")
_CODE = re.compile(r"[a-z]{2,3}(_[A-Z]{2})?(@[a-z]+)?\Z")


def codes(po_dir):
    """The languages of po_dir, sorted."""
    if not os.path.isdir(po_dir):
        return []
    out = []
    for f in sorted(os.listdir(po_dir)):
        if not f.endswith(".po"):
            continue
        code = f[:-3]
        if not _CODE.match(code) or code == SOURCE:
            raise SystemExit("%s: not a language code for a catalogue (de, pt_BR, sr@latin)" % os.path.join(po_dir, f))
        out.append(code)
    return out


def load(po_dir, work):
    """{code: translate(context, english)} for every catalogue of po_dir, compiled into work."""
    os.makedirs(work, exist_ok=True)
    out = {}
    for code in codes(po_dir):
        mo = os.path.join(work, code + ".mo")
        subprocess.run(["msgfmt", "--check", "-o", mo + ".tmp", os.path.join(po_dir, code + ".po")], check=True)
        os.replace(mo + ".tmp", mo)
        with open(mo, "rb") as f:
            out[code] = gettext.GNUTranslations(f).pgettext
    return out


def language_list(languages):
    return "".join(c + "\n" for c in [SOURCE] + sorted(languages))
