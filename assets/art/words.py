"""The grown-ups' words on the desktop host's dialogs and cards: one line of text a picture.

The English here is the source of the catalogues in po/ (po/update extracts it with xgettext and
merges it into every language's file). The build draws each line in English under its own name and
in every language of po/ under lang/<code>/ (build.py). A line is DejaVu Sans Bold, centred in its
picture; when a language needs more room than the picture has, its letters are set smaller, down to
MIN_SHRINK of the usual size; longer than that, the build stops and asks for shorter words.
"""
from xml.sax.saxutils import escape

from . import fontmetrics
from .svg import Svg, el

FAMILY = "DejaVu Sans"
MIN_SHRINK = 0.6
TEXT = "#7A2450"     # the dialogs' plum
DIGIT = "#4B2E83"    # the gate's violet, as on its keys


def C_(context, text):
    """Marks a line for the catalogues (xgettext --keyword=C_:1c,2); the context tells it apart."""
    return (context, text)


# name -> (context and English, usual size in pixels, colour)
LINES = {
    # TRANSLATORS: the exit dialog's question. The answers are a tick (yes) and a cross (no).
    "host_text_leave": (C_("exit dialog", "Leave the salon?"), 40, TEXT),
    # TRANSLATORS: the title of the prompt that asks the grown-up to rate the game.
    "host_text_rating": (C_("rating prompt", "Rate the salon?"), 40, TEXT),
    # TRANSLATORS: under a star button: rate the game now. About ten letters at most.
    "host_text_rate": (C_("rating prompt", "Rate"), 26, TEXT),
    # TRANSLATORS: under a clock button: ask again another time. About ten letters at most.
    "host_text_later": (C_("rating prompt", "Later"), 26, TEXT),
    # TRANSLATORS: under a cross button: never ask again. About ten letters at most.
    "host_text_nothanks": (C_("rating prompt", "No thanks"), 26, TEXT),
    # TRANSLATORS: a picture the child shared was saved; the card shows it and the folder's name.
    "host_text_saved": (C_("saved card", "Saved"), 60, TEXT),
    # TRANSLATORS: the picture the child shared could not be written to the pictures folder.
    "host_text_failed": (C_("saved card", "Could not save"), 40, TEXT),
    # TRANSLATORS: the title of the question that keeps children away from web pages.
    "host_text_grownups": (C_("gate", "For grown-ups"), 40, TEXT),
    # TRANSLATORS: above three numbers written as words, which the grown-up taps on a keypad of
    # numerals 0 to 9.
    "host_text_tapnumbers": (C_("gate", "Tap these numbers:"), 30, TEXT),
}

DIGITS = [
    # TRANSLATORS: the digits 0 to 9 as words, for the grown-ups' question: it writes three of them
    # ("seven two five") and only someone who reads them taps the right numerals. Write each as the
    # word for counting, in small letters unless your language writes it otherwise; all ten differ.
    C_("digit 0", "zero"),
    C_("digit 1", "one"),
    C_("digit 2", "two"),
    C_("digit 3", "three"),
    C_("digit 4", "four"),
    C_("digit 5", "five"),
    C_("digit 6", "six"),
    C_("digit 7", "seven"),
    C_("digit 8", "eight"),
    C_("digit 9", "nine"),
]
for _d, _msg in enumerate(DIGITS):
    LINES["host_word_%d" % _d] = (_msg, 38, DIGIT)


def english(context, text):
    return text


def is_words(name):
    """The picture of the manifest `name` is one line of words (drawn again for every language)."""
    return name.endswith(".png") and name[:-4] in LINES


def fitted_size(text, size, width, font):
    """The letter size at which `text` fits `width` pixels with a small margin on each side."""
    room = width - 2 * max(3, round(0.03 * width))
    need = font.width(text, size)
    if need <= room:
        return size
    return int(size * room / need * 2) / 2.0   # in half pixels, rounded down


def line(s, name, translate=english):
    (context, msgid), size, colour = LINES[name]
    text = translate(context, msgid)
    font = fontmetrics.load(FAMILY, bold=True)
    missing = sorted({ch for ch in text if not font.has(ch) and not ch.isspace()})
    if missing:
        raise SystemExit("%s: %r has letters %s does not have: %s" % (name, text, font.path, " ".join(missing)))
    fitted = fitted_size(text, size, s.w, font)
    if fitted < size * MIN_SHRINK:
        raise SystemExit("%s: %r is too long for its %d-pixel picture (it would need letters of %.1f pixels "
                         "instead of %d): shorten it" % (name, text, s.w, fitted, size))
    s.add(el("text", escape(text), x=s.w / 2.0, y=s.h / 2.0, dy="0.36em", text_anchor="middle", font_family=FAMILY,
             font_weight="bold", font_size=fitted, fill=colour))


ITEMS = [(name.replace(".", r"\.") + r"\.png", (lambda n: lambda s: line(s, n))(name)) for name in LINES]


def draw(name, w, h, translate):
    """The SVG of the manifest picture `name` in the language of `translate` (context, English -> words)."""
    s = Svg(w, h)
    line(s, name[:-4], translate)
    return s.text()
