"""bench_web.py WEB_DIR [NATIVE_TREEVIEW_GL] - the web pages' frame rates, in one run, the sides
alternating round by round (the machine may be shared: compare only figures of one run):

  treeview_gdi.html against bench_pause.html (the same pass with nothing drawn: the same caption
  count, event test and 10 ms pause through the same host), in one headless chromium;
  treeview_gl.html against the native treeview_gl (on the X display in DISPLAY, e.g. a private
  Xvfb), when its path is given;
  then treeview_gl.html in Firefox ESR and WebKitGTK (on that display, their WebGL on Mesa), two
  rounds each, where they are installed and a display is there: figures beside, no comparison.

Each side's figure is the mean of the FPS its caption shows at fixed moments of each round (one
caption a second); each round starts the page or program afresh.
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser as engines  # noqa: E402
from browser import Browser, Server  # noqa: E402

ROUNDS = int(os.environ.get("BENCH_WEB_ROUNDS", "4"))  # more on a noisy machine
SAMPLE_AT = (3.0, 5.0, 7.0, 9.0)  # seconds after the start: the captions of four measuring windows
FPS = re.compile(r"FPS: ([0-9]+)")


def fps_of(caption):
    match = FPS.search(caption or "")
    return int(match.group(1)) if match else None


def sample(read_caption):
    start = time.time()
    figures = []
    for moment in SAMPLE_AT:
        time.sleep(max(0.0, start + moment - time.time()))
        value = fps_of(read_caption())
        if value is not None:
            figures.append(value)
    return figures


def page_round(browser, server, page):
    browser.open(server.url(page))
    figures = sample(lambda: browser.evaluate("document.getElementById('caption').textContent"))
    browser.key("Escape", "Escape", 27)
    browser.wait_for("window.treeviewExitStatus !== undefined", 30, page + " to end")
    return figures


def native_round(binary):
    program = subprocess.Popen([binary], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = ""
        for _ in range(300):
            found = subprocess.run(["xdotool", "search", "--pid", str(program.pid), "--onlyvisible"],
                                   capture_output=True, text=True).stdout.split()
            if found:
                window = found[0]
                break
            time.sleep(0.1)
        if not window:
            return []

        def caption():
            text = subprocess.run(["xprop", "-id", window, "_NET_WM_NAME"], capture_output=True, text=True).stdout
            return text

        return sample(caption)
    finally:
        program.terminate()
        program.wait()


def mean(values):
    return sum(values) / len(values) if values else float("nan")


def main():
    web = sys.argv[1]
    native = sys.argv[2] if len(sys.argv) > 2 else None
    server = Server(web)
    browser = Browser()
    sides = {"treeview_gdi page": [], "bare pause page": [], "treeview_gl page": [], "native treeview_gl": []}
    try:
        for round_number in range(ROUNDS):
            # Alternating, each side first in every other round.
            order = [("treeview_gdi page", "treeview_gdi.html"), ("bare pause page", "bench_pause.html")]
            if round_number % 2:
                order.reverse()
            for name, page in order:
                sides[name] += page_round(browser, server, page)
            gl_order = ["web", "native"] if round_number % 2 == 0 else ["native", "web"]
            for which in gl_order:
                if which == "web":
                    sides["treeview_gl page"] += page_round(browser, server, "treeview_gl.html")
                elif native:
                    sides["native treeview_gl"] += native_round(native)
            print("round %d of %d done" % (round_number + 1, ROUNDS), file=sys.stderr)
    finally:
        browser.close()
        server.close()
    for engine, name in (("firefox", "gl page in Firefox"), ("webkit", "gl page in WebKit")):
        if not os.environ.get("DISPLAY"):
            break
        server = Server(web)
        try:
            other = engines.start(engine)
        except SystemExit:  # not installed or cannot start: said on stdout by the browser module
            server.close()
            continue
        try:
            sides[name] = []
            for _ in range(2):
                sides[name] += page_round(other, server, "treeview_gl.html")
        finally:
            other.close()
            server.close()
    for name, values in sides.items():
        if values:
            print("%-20s %6.1f FPS  (captions: %s)" % (name, mean(values), " ".join(str(v) for v in values)))
    print("treeview_gdi page / bare pause page: %.3f" % (mean(sides["treeview_gdi page"]) / mean(sides["bare pause page"])))
    if sides["native treeview_gl"]:
        print("treeview_gl page / native treeview_gl: %.2f"
              % (mean(sides["treeview_gl page"]) / mean(sides["native treeview_gl"])))


if __name__ == "__main__":
    main()
