"""web_shot.py WEB_DIR OUT_DIR - each viewer's page in a headless chromium for about five seconds:
prints the page's address, saves a screenshot of the canvas (OUT_DIR/treeview_gl_web.png,
treeview_gdi_web.png), prints the last caption, ends the page with Escape and prints the exit
status the page reports. Non-zero if a page fails to start or end with 0.
"""
import base64
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from browser import Browser, Server  # noqa: E402


def main():
    web, out = sys.argv[1], sys.argv[2]
    server = Server(web)
    worst = 0
    try:
        for page in ("treeview_gl", "treeview_gdi"):
            url = server.url(page + ".html")
            print("%s: %s" % (page, url))
            browser = Browser()
            try:
                browser.open(url)
                time.sleep(5)
                clip = browser.evaluate("(() => { const r = document.getElementById('canvas')"
                                        ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()")
                shot = browser.call("Page.captureScreenshot", format="png",
                                    clip={"x": clip[0], "y": clip[1], "width": clip[2], "height": clip[3], "scale": 1})
                path = os.path.join(out, page + "_web.png")
                with open(path, "wb") as f:
                    f.write(base64.b64decode(shot["data"]))
                print("screenshot: %s" % os.path.abspath(path))
                print("last caption: %s" % browser.evaluate("document.getElementById('caption').textContent"))
                browser.key("Escape", "Escape", 27)
                browser.wait_for("window.treeviewExitStatus !== undefined", 30, page + " to end")
                status = browser.evaluate("window.treeviewExitStatus")
                print("%s ended with exit status %s (%s)"
                      % (page, status, browser.evaluate("document.getElementById('status').textContent")))
                worst = worst or (status != 0)
            finally:
                browser.close()
    finally:
        server.close()
    sys.exit(1 if worst else 0)


if __name__ == "__main__":
    main()
