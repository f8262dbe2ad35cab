#!/usr/bin/env python3
"""The page for parents that the game's links open, once in English and once in every language of po/.

    make_page.py --template parents.html.in --po DIR --work DIR --out DIR
                 [--contact-url URL] [--contact-text TEXT]

The English here is a source of the catalogues in po/ (po/update extracts it with xgettext, beside the
words of the dialogs). The page is written as "parents.html" (English) and "parents.<code>.html" for
every catalogue, beside the game's other assets; the desktop host opens the one of the language it
chose for the dialogs. The licence's own text stays English on every page: that is the text that binds.
"""
import argparse
import html
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "assets"))
import catalogues  # noqa: E402  (the same catalogues, compiled the same way, as the pictures of words)

CC_BY = "https://creativecommons.org/licenses/by/4.0/"


def C_(context, text):
    """Marks a line for the catalogues (xgettext --keyword=C_:1c,2); the context tells it apart."""
    return (context, text)


# name -> context and English. Lines are HTML: keep the tags (<code>, <strong>, <a ...>) as they are
# and the {names} in braces, and translate the words between them.
TEXT = {
    # TRANSLATORS: the title of the web page for parents (shown in the browser's tab).
    "title": C_("parents page", "Veltroma: for parents"),
    # TRANSLATORS: what the page's picture shows, for a screen reader.
    "icon_alt": C_("parents page", "The Veltroma icon: a bottle of pink nail polish"),
    "tagline": C_("parents page", "A nail salon for children of 4 to 8. This page is for the grown-ups."),
    # TRANSLATORS: a heading of the parents' page and its button at the top.
    "makers": C_("parents page", "Who made it"),
    # TRANSLATORS: a heading of the parents' page and its button at the top: the game sends nothing.
    "privacy": C_("parents page", "Nothing is sent"),
    # TRANSLATORS: a heading of the parents' page and its button at the top.
    "licence": C_("parents page", "Licence"),
    # TRANSLATORS: a heading of the parents' page and its button at the top.
    "contact": C_("parents page", "Reach the makers"),
    "makers_who": C_("parents page", "Veltroma is made by the Veltroma developers, who wrote the game and drew its "
                     "pictures and made its sounds for it."),
    "makers_what": C_("parents page", "Your child picks one of four hands, then trims and cleans the nail, paints "
                      "it, dries it and decorates it with stickers. No reading is needed: every button shows "
                      "what it does."),
    "privacy_internet": C_("parents page", "The game does not use the internet. It sends nothing anywhere and "
                           "shows no advertising."),
    "privacy_details": C_("parents page", "It asks for no name, no account and no personal details."),
    # TRANSLATORS: keep <code>~/.local/share/veltroma</code> as it is: it is the folder's name.
    "privacy_kept": C_("parents page", "What it keeps stays on this computer, in its data folder "
                       "(<code>~/.local/share/veltroma</code>): the music and sound switches, whether it has "
                       "already asked for a rating, the window's size and place, and the last finished nail "
                       "of each hand, which the hand cards show."),
    # TRANSLATORS: keep the <code>...</code> parts as they are: they are names of a file and a folder.
    "privacy_record": C_("parents page", "It also keeps a short local record of what happened in the game "
                         "(<code>analytics.jsonl</code> in <code>~/.local/state/veltroma</code>), which is "
                         "never sent."),
    # TRANSLATORS: keep <code>Veltroma</code>: it is the name of the folder the pictures go into.
    "privacy_pictures": C_("parents page", "A picture your child shares from the game is saved in your Pictures "
                           "folder, under <code>Veltroma</code>, and nowhere else."),
    "privacy_gate": C_("parents page", "Pages like this one open only after a grown-up has answered the "
                       "grown-ups' question: three numbers written as words, tapped on a keypad."),
    "licence_free": C_("parents page", "Veltroma is free to use, share and change."),
    "licence_code": C_("parents page", "<strong>The code</strong> is under the MIT licence (below)."),
    # TRANSLATORS: keep CC BY 4.0 and the link's {url} as they are.
    "licence_art": C_("parents page", "<strong>The art and the sounds</strong> are under the Creative Commons "
                      "Attribution 4.0 International licence (CC BY 4.0): you may share and adapt them for any "
                      "purpose, as long as you give credit to the Veltroma developers, say whether you changed "
                      "them, and link to <a href=\"{url}\">the licence</a>."),
    # TRANSLATORS: shown above the MIT licence's text, which stays in English on every page.
    "licence_in_english": C_("parents page", "The licence's text is in English, the language in which it "
                             "binds."),
    "contact_ask": C_("parents page", "Did your child enjoy the salon, or did something go wrong? The makers would "
                      "love to hear it."),
    # TRANSLATORS: when the game was built without an address of its makers.
    "contact_where": C_("parents page", "Write to them through the page where you got the game: the app store's "
                        "or your distribution's page for Veltroma gives their address."),
    # TRANSLATORS: {link} is the makers' address (an e-mail address or a web page), as a link.
    "contact_write": C_("parents page", "Write to them: {link}"),
    "thanks": C_("parents page", "Thank you for playing Veltroma."),
}


def page(template, code, translate, contact_url, contact_text):
    def t(name):
        context, english = TEXT[name]
        return translate(context, english)

    values = {name: t(name) for name in TEXT}
    values["lang"] = code
    values["licence_art"] = values["licence_art"].format(url=CC_BY)
    # The licence's text is English: a page in another language says why.
    values["licence_in_english"] = (
        "" if code == catalogues.SOURCE else "    <p>%s</p>\n" % values["licence_in_english"])
    if contact_url:
        link = '<a href="%s">%s</a>' % (html.escape(contact_url, quote=True),
                                        html.escape(contact_text or re.sub(r"^mailto:", "", contact_url)))
        values["contact_how"] = values["contact_write"].format(link=link)
    else:
        values["contact_how"] = values["contact_where"]

    def fill(m):
        if m.group(1) not in values:
            raise SystemExit("parents.html.in: no text for {{%s}}" % m.group(1))
        return values[m.group(1)]

    return re.sub(r"\{\{([a-z_]+)\}\}", fill, template)


def write_if_changed(path, text):
    data = text.encode("utf-8")
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--template", required=True)
    ap.add_argument("--po", required=True, help="the catalogues, one <code>.po a language")
    ap.add_argument("--work", required=True, help="where the compiled catalogues go")
    ap.add_argument("--out", required=True, help="the built assets' folder")
    ap.add_argument("--contact-url", default="", help="how parents reach the makers: a mailto: or https: address")
    ap.add_argument("--contact-text", default="", help="the words shown for --contact-url")
    args = ap.parse_args()

    with open(args.template, encoding="utf-8") as f:
        template = f.read()
    languages = catalogues.load(args.po, args.work)
    os.makedirs(args.out, exist_ok=True)
    write_if_changed(os.path.join(args.out, "parents.html"),
                     page(template, catalogues.SOURCE, lambda context, english: english, args.contact_url,
                          args.contact_text))
    for code, translate in sorted(languages.items()):
        write_if_changed(os.path.join(args.out, "parents.%s.html" % code),
                         page(template, code, translate, args.contact_url, args.contact_text))
    # The page of a language whose catalogue went goes with it.
    for name in os.listdir(args.out):
        m = re.fullmatch(r"parents\.(.+)\.html", name)
        if m and m.group(1) not in languages:
            os.remove(os.path.join(args.out, name))


if __name__ == "__main__":
    main()
