"""version_page.py - a web page's files made to be published: run after each link of a page.

  version_page.py PAGE.html TITLE DESCRIPTION

The .wasm gets a custom section "treeview.build" holding its version (the first 16 hex digits of
the SHA-256 of its code); the .js starts by telling the page that version (Module.treeviewBuild),
which the page adds to the .wasm's address and checks against the section; the .html asks for
the .js by its own content version (NAME.js?v=...) and gets its title and description. So a
browser's cache never serves an old .js or .wasm for a new page, and a .js beside a .wasm of
another build says so. Run again on the same files it changes nothing.
"""
import hashlib
import re
import sys

SECTION = b"treeview.build"
MARK = "/* treeview build */"


def leb128(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def read_leb128(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, at


def without_section(wasm):
    """The module less any "treeview.build" section an earlier run added."""
    out = bytearray(wasm[:8])
    at = 8
    while at < len(wasm):
        start = at
        kind = wasm[at]
        size, body = read_leb128(wasm, at + 1)
        at = body + size
        if kind == 0:
            length, name = read_leb128(wasm, body)
            if wasm[name:name + length] == SECTION:
                continue
        out += wasm[start:at]
    return bytes(out)


def main():
    html_path, title, description = sys.argv[1:4]
    base = html_path[:-len(".html")]
    name = base.rsplit("/", 1)[-1]
    with open(base + ".wasm", "rb") as f:
        wasm = without_section(f.read())
    version = hashlib.sha256(wasm).hexdigest()[:16].encode()
    payload = leb128(len(SECTION)) + SECTION + version
    with open(base + ".wasm", "wb") as f:
        f.write(wasm + b"\0" + leb128(len(payload)) + payload)

    with open(base + ".js", encoding="utf-8") as f:
        js = f.read()
    if js.startswith(MARK):
        js = js.split("\n", 1)[1]
    js = '%s(window.Module = window.Module || {}).treeviewBuild = "%s";\n' % (MARK, version.decode()) + js
    with open(base + ".js", "w", encoding="utf-8") as f:
        f.write(js)
    js_version = hashlib.sha256(js.encode("utf-8")).hexdigest()[:16]

    with open(html_path, encoding="utf-8") as f:
        html = f.read()
    html, count = re.subn(r'src="%s\.js(\?v=[0-9a-f]*)?"' % re.escape(name), 'src="%s.js?v=%s"' % (name, js_version), html)
    if count != 1:
        sys.exit("version_page.py: %s does not load %s.js once" % (html_path, name))
    escape = lambda text: text.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;")
    html = html.replace("@PAGE_TITLE@", escape(title)).replace("@PAGE_DESCRIPTION@", escape(description))
    with open(html_path, "w", encoding="utf-8") as f:
        f.write(html)


if __name__ == "__main__":
    main()
