#!/usr/bin/python3
"""Checks that an HTML page reads offline: it references only files beside it and fragments of
its own, loads nothing remote and runs no script.

    check_help_page.py PAGE      prints each problem; exit status 1 when there is one
    check_help_page.py --self-test
"""
import html.parser
import os
import re
import sys
import urllib.parse

# Attributes whose value is an address the browser loads or follows.
ADDRESS_ATTRIBUTES = {"href", "src", "srcset", "poster", "data", "action", "formaction",
                      "background", "cite", "manifest", "ping", "xlink:href"}
CSS_ADDRESS = re.compile(r"""url\(\s*['"]?([^'")\s]*)|@import\s+['"]([^'"]*)""", re.IGNORECASE)


class PageReader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.addresses = []  # (where, address)
        self.ids = set()
        self.problems = []
        self.lang = None
        self.charset = None
        self.in_style = False

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            value = value or ""
            if name == "id":
                self.ids.add(value)
            elif name in ADDRESS_ATTRIBUTES:
                candidates = [part.split()[0] for part in value.split(",") if part.strip()] \
                    if name in ("srcset", "ping") else [value]
                self.addresses += [(f"<{tag} {name}>", address) for address in candidates]
            elif name == "style":
                self.addresses += [(f"<{tag} style>", a) for a in css_addresses(value)]
            elif name.startswith("on"):
                self.problems.append(f"<{tag}> has the script attribute {name}")
        if tag == "script":
            self.problems.append("the page has a <script>")
        elif tag == "style":
            self.in_style = True
        elif tag == "html":
            self.lang = dict(attrs).get("lang")
        elif tag == "meta" and "charset" in dict(attrs):
            self.charset = dict(attrs)["charset"]
        elif tag in ("iframe", "embed", "object", "base"):
            self.problems.append(f"the page has an <{tag}>")

    def handle_endtag(self, tag):
        if tag == "style":
            self.in_style = False

    def handle_data(self, data):
        if self.in_style:
            self.addresses += [("<style>", address) for address in css_addresses(data)]


def css_addresses(css):
    return [first or second for first, second in CSS_ADDRESS.findall(css)]


def problems_of(page_text, folder):
    reader = PageReader()
    reader.feed(page_text)
    reader.close()
    problems = list(reader.problems)
    if reader.lang != "it":
        problems.append(f"the page's language is {reader.lang!r}, not 'it'")
    if (reader.charset or "").lower() != "utf-8":
        problems.append(f"the page declares the charset {reader.charset!r}, not utf-8")
    for where, address in reader.addresses:
        parts = urllib.parse.urlsplit(address)
        if parts.scheme or parts.netloc or address.startswith("//"):
            problems.append(f"{where} leaves the folder: {address}")
        elif not parts.path:
            if parts.fragment not in reader.ids:
                problems.append(f"{where} points to a missing fragment: {address}")
        else:
            path = urllib.parse.unquote(parts.path)
            target = os.path.normpath(os.path.join(folder, path))
            inside = os.path.commonpath([os.path.abspath(folder), os.path.abspath(target)]) \
                == os.path.abspath(folder)
            if os.path.isabs(path) or not inside:
                problems.append(f"{where} leaves the folder: {address}")
            elif not os.path.isfile(target):
                problems.append(f"{where} names a file that is not there: {address}")
    return problems


def check(page):
    with open(page, "rb") as file:
        raw = file.read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as error:
        return [f"the page is not UTF-8: {error}"]
    return problems_of(text, os.path.dirname(os.path.abspath(page)))


def self_test():
    """Pages the check must refuse, each with the problem it must name."""
    folder = os.path.dirname(os.path.abspath(__file__))  # holds this script, nothing else used
    here = os.path.basename(__file__)
    head = '<!DOCTYPE html><html lang="it"><head><meta charset="utf-8"><title>t</title>'
    cases = [
        (head + f'<body id="a"><a href="#a">x</a><img src="{here}" alt=""></body></html>', None),
        (head + '<body><img src="https://example.org/x.png" alt=""></body></html>',
         "leaves the folder"),
        (head + '<link rel="stylesheet" href="//cdn.example.org/s.css"></head></html>',
         "leaves the folder"),
        (head + '<style>body { background: url("http://example.org/b.png") }</style></html>',
         "leaves the folder"),
        (head + '<style>@import "http://example.org/s.css";</style></html>', "leaves the folder"),
        (head + '<body><p style="background:url(missing.png)">x</p></body></html>',
         "not there"),
        (head + '<body><img src="missing.png" alt=""></body></html>', "not there"),
        (head + '<body><img srcset="missing-2x.png 2x" alt=""></body></html>', "not there"),
        (head + '<body><img src="../x.png" alt=""></body></html>', "leaves the folder"),
        (head + '<body><img src="/etc/hostname" alt=""></body></html>', "leaves the folder"),
        (head + '<body><a href="#nowhere">x</a></body></html>', "missing fragment"),
        (head + '<body><script>alert(1)</script></body></html>', "<script>"),
        (head + '<body onload="go()"></body></html>', "script attribute"),
        (head.replace('lang="it"', 'lang="en"') + "</html>", "language"),
        (head.replace('charset="utf-8"', 'charset="iso-8859-1"') + "</html>", "charset"),
    ]
    failures = 0
    for page, expected in cases:
        found = problems_of(page, folder)
        ok = not found if expected is None else any(expected in p for p in found)
        if not ok:
            failures += 1
            print(f"self-test: expected {expected!r}, found {found} in {page}")
    return failures


def main(argv):
    if argv[1:] == ["--self-test"]:
        return 1 if self_test() else 0
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    problems = check(argv[1])
    for problem in problems:
        print(f"{argv[1]}: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
