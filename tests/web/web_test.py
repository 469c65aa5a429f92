"""web_test.py - the viewers' web pages in a headless chromium, as a user's browser runs them.

  web_test.py WEB_DIR SNAPSHOT gdi-frame N   treeview_gdi.html?hold=N: 0 pixels differ from
                                             `treeview_snapshot gdi N`
  web_test.py WEB_DIR SNAPSHOT gl-frame N    treeview_gl.html?hold=N: trunk and background exact,
                                             at most 0.5 % of pixels differ from `treeview_snapshot
                                             gl N`, the squares sent equal `--squares gl N` bit for bit
  web_test.py WEB_DIR SNAPSHOT keys          Escape alone ends the gl page, any key the gdi page;
                                             status 0, said on the page
  web_test.py WEB_DIR SNAPSHOT captions      captions about once a second, the programs' exact text
  web_test.py WEB_DIR SNAPSHOT bad-start     with WebGL switched off the gl page says why in one line

Exit status 77 (skipped) when the browser, the pages or the native snapshot tool are missing.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, Server, fail, png_rgb, skip  # noqa: E402

GREY = (96, 96, 96)
TRUNK = (144, 0, 0)
HOLD_SECONDS = 600  # frame 1000 of the gdi page at the browser's timer pace, on a busy machine


def held_page(web, page, frame, flags=()):
    server = Server(web)
    browser = Browser(flags)
    browser.open(server.url("%s.html?hold=%d" % (page, frame)))
    browser.wait_for("window.treeviewHeld === %d" % frame, HOLD_SECONDS, "frame %d to be held" % frame)
    return server, browser


def snapshot_png(snapshot, viewer, frame):
    out = tempfile.NamedTemporaryFile(suffix=".png", delete=False).name
    subprocess.run([snapshot, viewer, str(frame), out], check=True)
    pixels = png_rgb(out)
    os.unlink(out)
    return pixels


def pixel(rgb, width, x, y):
    at = (y * width + x) * 3
    return tuple(rgb[at:at + 3])


def differing(page, reference):
    count = 0
    first = []
    for i in range(0, len(page), 3):
        if page[i:i + 3] != reference[i:i + 3]:
            count += 1
            if len(first) < 5:
                first.append((i // 3, tuple(page[i:i + 3]), tuple(reference[i:i + 3])))
    return count, first


def gdi_frame(web, snapshot, frame):
    server, browser = held_page(web, "treeview_gdi", frame)
    try:
        page, width, height = browser.canvas_rgb()
    finally:
        browser.close()
        server.close()
    reference, ref_width, ref_height = snapshot_png(snapshot, "gdi", frame)
    if (width, height) != (ref_width, ref_height):
        fail("page canvas %dx%d, snapshot %dx%d" % (width, height, ref_width, ref_height))
    count, first = differing(page, reference)
    if count != 0:
        fail("frame %d: %d pixels differ from the snapshot; first (index, page, snapshot): %s"
             % (frame, count, [(i % width, i // width, p, r) for i, p, r in first]))
    print("frame %d: all %d pixels equal the snapshot" % (frame, width * height))


def float_bits(text):
    return struct.unpack("<I", struct.pack("<f", float(text)))[0]


def gl_colour(depth):
    red = min(8 * depth + 16, 255)
    green = 255 - min(17 * depth, 255)
    return "%02X%02X%02X" % (red, green, 0)


def compare_squares(listing, expected_text, frame):
    lines = listing.splitlines()
    expected = expected_text.splitlines()
    if len(lines) != len(expected):
        fail("frame %d: the page sent %d primitives, the snapshot has %d squares" % (frame, len(lines), len(expected)))
    for number, (sent, square) in enumerate(zip(lines, expected)):
        fields = sent.split()
        numbers = square.split()
        depth = int(numbers[0])
        corners = ["%08X" % float_bits(v) for v in numbers[1:9]]
        want = ["9", gl_colour(depth), "5"] + corners + corners[0:2]
        if fields != want:
            fail("frame %d square %d: the page sent %s, the snapshot says %s (as bits: %s)"
                 % (frame, number, sent, square, " ".join(want)))
    print("frame %d: all %d squares sent as GL_POLYGON with the snapshot's colour and corners, bit for bit"
          % (frame, len(lines)))


def gl_frame(web, snapshot, frame):
    server, browser = held_page(web, "treeview_gl", frame)
    try:
        page, width, height = browser.canvas_rgb()
        listing = browser.evaluate("window.treeviewPrimitives()")
    finally:
        browser.close()
        server.close()
    reference, ref_width, ref_height = snapshot_png(snapshot, "gl", frame)
    if (width, height) != (ref_width, ref_height):
        fail("page canvas %dx%d, snapshot %dx%d" % (width, height, ref_width, ref_height))
    # The trunk's and the background's colours exactly: the trunk square inside its edge pixels
    # (it is drawn first and the depth test keeps it), the four corners, and grey as the colour
    # of most of the page.
    for x in range(543, 658):
        for y in range(583, 698):
            if pixel(page, width, x, y) != TRUNK:
                fail("frame %d: trunk pixel (%d, %d) is %s, not %s" % (frame, x, y, pixel(page, width, x, y), TRUNK))
    for x, y in ((0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1)):
        if pixel(page, width, x, y) != GREY or pixel(reference, width, x, y) != GREY:
            fail("frame %d: corner (%d, %d) is %s (snapshot %s), not %s"
                 % (frame, x, y, pixel(page, width, x, y), pixel(reference, width, x, y), GREY))
    grey = bytes(GREY)
    page_grey = sum(1 for i in range(0, len(page), 3) if page[i:i + 3] == grey)
    reference_grey = sum(1 for i in range(0, len(reference), 3) if reference[i:i + 3] == grey)
    if page_grey < width * height // 4 or abs(page_grey - reference_grey) > width * height // 200:
        fail("frame %d: %d grey pixels on the page, %d in the snapshot" % (frame, page_grey, reference_grey))
    print("frame %d: trunk and corners exact; %d grey pixels, the snapshot %d" % (frame, page_grey, reference_grey))
    count, first = differing(page, reference)
    share = 100.0 * count / (width * height)
    print("frame %d: %d pixels (%.3f %%) differ from the snapshot" % (frame, count, share))
    if share > 0.5:
        fail("frame %d: more than 0.5 %% of pixels differ; first: %s" % (frame, first))
    squares = subprocess.run([snapshot, "--squares", "gl", str(frame)], check=True, capture_output=True,
                             text=True).stdout
    compare_squares(listing, squares, frame)


def running_page(browser, server, page):
    browser.open(server.url(page + ".html"))
    browser.wait_for("window.treeviewFrames >= 3", 120, "three frames")


def ended(browser, program):
    browser.wait_for("window.treeviewExitStatus !== undefined", 60, "%s to end" % program)
    status = browser.evaluate("window.treeviewExitStatus")
    line = browser.evaluate("document.getElementById('status').textContent")
    if status != 0:
        fail("%s ended with status %s" % (program, status))
    if line != "%s ended (exit status 0)" % program:
        fail("%s's page says %r when it ended" % (program, line))


def keys(web, snapshot):
    server = Server(web)
    browser = Browser()
    try:
        running_page(browser, server, "treeview_gl")
        for key, code, key_code, text in (("a", "KeyA", 65, "a"), ("Enter", "Enter", 13, "\r"),
                                          ("F1", "F1", 112, ""), (" ", "Space", 32, " ")):
            browser.key(key, code, key_code, text)
        frames = browser.evaluate("window.treeviewFrames")
        browser.wait_for("window.treeviewFrames >= %d" % (frames + 3), 120, "frames after the other keys")
        if browser.evaluate("window.treeviewExitStatus") is not None:
            fail("treeview_gl ended on a key other than Escape")
        browser.key("Escape", "Escape", 27)
        ended(browser, "treeview_gl")
        print("treeview_gl: a, Enter, F1 and Space ignored; Escape ended it with status 0")
        # Held, another key lets it go on; Escape then ends it.
        browser.open(server.url("treeview_gl.html?hold=2"))
        browser.wait_for("window.treeviewHeld === 2", 120, "frame 2 to be held")
        time.sleep(0.5)
        if browser.evaluate("window.treeviewFrames") != 2:
            fail("the held gl page drew on past frame 2")
        browser.key("a", "KeyA", 65, "a")
        browser.wait_for("window.treeviewFrames >= 4", 120, "frames after the hold")
        if browser.evaluate("window.treeviewExitStatus") is not None:
            fail("a key other than Escape ended the held treeview_gl")
        browser.key("Escape", "Escape", 27)
        ended(browser, "treeview_gl")
        print("treeview_gl held: a let it go on, Escape ended it")
        # A held page, so the key surely arrives while it waits.
        browser.open(server.url("treeview_gdi.html?hold=2"))
        browser.wait_for("window.treeviewHeld === 2", 120, "frame 2 to be held")
        time.sleep(0.5)
        if browser.evaluate("window.treeviewFrames") != 2:
            fail("the held gdi page drew on past frame 2")
        browser.key("q", "KeyQ", 81, "q")
        ended(browser, "treeview_gdi")
        # It ended on that key at once: the page still shows frame 2.
        if os.access(snapshot, os.X_OK):
            page, width, _ = browser.canvas_rgb()
            reference, _, _ = snapshot_png(snapshot, "gdi", 2)
            count, first = differing(page, reference)
            if count:
                fail("the ended gdi page does not show frame 2: %d pixels differ" % count)
        running_page(browser, server, "treeview_gdi")
        browser.key("Shift", "ShiftLeft", 16)
        ended(browser, "treeview_gdi")
        print("treeview_gdi: q ended a held page, Shift a running one, status 0")
    finally:
        browser.close()
        server.close()


GDI_CAPTION = re.compile(r"GDI Verdalune v2\.5 / FPS: (0|[1-9][0-9]*)")
GL_CAPTION = re.compile(r"OpenGL Verdalune v2\.5 , FPS: (0|[1-9][0-9]*) ___ #Recursion calls / s: ([0-9,]+)"
                        r" ___ #Rectangles: ([0-9,]+)")


def grouped(value):
    return "{:,}".format(value)


def watch_captions(browser, server, page, seconds):
    """The captions seen, and when the page set each one (seconds on its clock)."""
    browser.open(server.url(page + ".html"))
    seen = []
    start = time.time()
    while time.time() - start < seconds:
        caption, title = browser.evaluate(
            "[document.getElementById('caption').textContent, document.title]")
        if not caption:  # the program has not started yet: the tab has the page's own name
            time.sleep(0.05)
            continue
        if " ".join(caption.split()) != title:
            fail("%s: the tab's title %r is not the caption %r" % (page, title, caption))
        if not seen or seen[-1] != caption:
            seen.append(caption)
        time.sleep(0.05)
    times = [t / 1000.0 for t in browser.evaluate("window.treeviewCaptionTimes")]
    # Every caption the page set, also those set and replaced between two looks on a busy machine.
    return seen, times, browser.evaluate("window.treeviewCaptions")


def check_intervals(page, times):
    # The first is set as the window opens; the program's own come after.
    numbered = times[1:]
    if len(numbered) < 3:
        fail("%s: %d caption updates in the time, wanted at least 3: %s" % (page, len(numbered), times))
    for earlier, later in zip(numbered, numbered[1:]):
        # More than 0.99 s apart by the program's rule; a frame longer on a busy machine.
        if later - earlier <= 0.99 or later - earlier > 3.0:
            fail("%s: captions %.3f s apart (set at %s)" % (page, later - earlier, times))


def captions(web, snapshot):
    server = Server(web)
    browser = Browser()
    try:
        seen, times, texts = watch_captions(browser, server, "treeview_gdi", 6)
        if texts[:2] != ["treeview_gdi", "GDI Verdalune v2.5 / FPS: "]:
            fail("treeview_gdi's first captions are %r" % texts[:2])
        for caption in seen[1:]:
            if not GDI_CAPTION.fullmatch(caption):
                fail("treeview_gdi caption %r is not the program's" % caption)
        check_intervals("treeview_gdi", times[1:])  # its first two: the page's name, then its base text
        print("treeview_gdi captions: %s" % seen)
        seen, times, texts = watch_captions(browser, server, "treeview_gl", 8)
        if texts[0] != "treeview_gl":
            fail("treeview_gl's first caption is %r, not the page's name" % texts[0])
        for caption in texts[1:]:
            match = GL_CAPTION.fullmatch(caption)
            if not match:
                fail("treeview_gl caption %r is not the program's" % caption)
            frames = int(match.group(1))
            if match.group(2) != grouped((frames + 1) * 131071) or match.group(3) != "131,071":
                fail("treeview_gl caption %r: wrong calls or rectangles for %d frames" % (caption, frames))
        check_intervals("treeview_gl", times)
        print("treeview_gl captions: %s" % seen)
    finally:
        browser.close()
        server.close()


def bad_start(web, snapshot):
    server = Server(web)
    browser = Browser(["--disable-webgl"])
    try:
        browser.open(server.url("treeview_gl.html"))
        browser.wait_for("window.treeviewExitStatus !== undefined", 60, "treeview_gl to give up")
        line = browser.evaluate("document.getElementById('status').textContent")
        status = browser.evaluate("window.treeviewExitStatus")
    finally:
        browser.close()
        server.close()
    want = "treeview_gl: cannot open an OpenGL window: this browser offers no WebGL (it is switched off or unsupported)"
    if line != want or status != 1:
        fail("without WebGL the page says %r with status %s, wanted %r with status 1" % (line, status, want))
    print("without WebGL: %r, status 1" % line)


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        sys.exit(2)
    web, snapshot, test = sys.argv[1], sys.argv[2], sys.argv[3]
    for page in ("treeview_gl", "treeview_gdi"):
        if not os.path.exists(os.path.join(web, page + ".html")):
            skip("%s.html is not built in %s" % (page, web))
    if test in ("gdi-frame", "gl-frame") and not os.access(snapshot, os.X_OK):
        skip("no native treeview_snapshot at %s (build the release preset first)" % snapshot)
    if test == "gdi-frame":
        gdi_frame(web, snapshot, int(sys.argv[4]))
    elif test == "gl-frame":
        gl_frame(web, snapshot, int(sys.argv[4]))
    elif test == "keys":
        keys(web, snapshot)
    elif test == "captions":
        captions(web, snapshot)
    elif test == "bad-start":
        bad_start(web, snapshot)
    else:
        print(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main()
