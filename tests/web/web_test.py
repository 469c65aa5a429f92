"""web_test.py - the viewers' web pages in a browser engine, as a user's browser runs them.

  web_test.py WEB_DIR SNAPSHOT ENGINE TEST [ARG]   ENGINE: chromium, firefox or webkit (browser.py)

  gdi-frame N       treeview_gdi.html?hold=N: 0 pixels differ from
                                             `treeview_snapshot gdi N`
  gl-frame N        treeview_gl.html?hold=N: trunk and background exact, at most 0.5 % of pixels
                    differ from `treeview_snapshot gl N`, the squares sent equal `--squares gl N`
                    bit for bit
  keys              Escape alone ends the gl page, any key the gdi page; status 0, said on the page
  captions          captions about once a second, the programs' exact text
  bad-start         with WebGL switched off the gl page says why in one line, linking to the gdi
                    page, which runs
  context-lost      the gl page's WebGL context lost and given back: said on the page, no frames
                    meanwhile, then on; a held frame drawn again as `treeview_snapshot gl 2`
  fit DEVICE        both pages on a screen (phone, phone-landscape, laptop, laptop-125,
                    laptop-150, laptop-175, desktop; resize: a window resized while running): shown
                    whole at whole device pixels, caption and status line on screen
  crisp DEVICE      the held gdi frame on a laptop at device scale 1.25, 1.5 or 1.75 (laptop-125,
                    ...): at most 24 colours in the canvas's device pixels of a screenshot
  tap               on a phone a tap is a key press; a mouse click is nothing
  cannot-run CASE   file, no-wasm-file, no-js-file, js-as-text, mismatch, no-webassembly, abort,
                    throw: the page says why
  site              the folder `cmake --install` makes, exactly the site, from a deep path: both
                    pictures, links to pages that run, versioned .js and .wasm, charset first,
                    a description; no request leaves the folder

Set TREEVIEW_WEB_SHOTS to a folder to keep each fit case's screenshot there.

Exit status 77 (skipped) when the browser, the pages or the native snapshot tool are missing.
"""
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import ENGINES, BrowserCrashed, Server, fail, png_rgb, skip, start  # noqa: E402

GREY = (96, 96, 96)
TRUNK = (144, 0, 0)
HOLD_SECONDS = 600  # frame 1000 of the gdi page at the browser's timer pace, on a busy machine


ENGINE = "chromium"  # set from the command line


def held_page(web, page, frame):
    server = Server(web)
    browser = start(ENGINE)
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
    check_gl_frame(snapshot, frame, page, width, height, listing)


def check_gl_frame(snapshot, frame, page, width, height, listing):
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
    browser = start(ENGINE)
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


def watch_captions(browser, server, page, count):
    """The page's first captions (until it has set count), and when it set each one (seconds on
    its clock); meanwhile the tab's title is always the caption."""
    browser.open(server.url(page + ".html"))
    deadline = time.time() + 300
    while True:
        caption, title, texts = browser.evaluate(
            "[document.getElementById('caption').textContent, document.title, (window.treeviewCaptions || []).length]")
        if caption and " ".join(caption.split()) != title:
            fail("%s: the tab's title %r is not the caption %r" % (page, title, caption))
        if texts >= count:
            break
        if time.time() > deadline:
            fail("%s: %d captions in 300 s" % (page, texts))
        time.sleep(0.05)
    texts, times = browser.evaluate("[window.treeviewCaptions, window.treeviewCaptionTimes]")
    seen = []
    for caption in texts:
        if not seen or seen[-1] != caption:
            seen.append(caption)
    return seen, [t / 1000.0 for t in times]


def check_intervals(page, times, longest=3.0):
    # The first is set as the window opens; the program's own come after.
    numbered = times[1:]
    if len(numbered) < 3:
        fail("%s: %d caption updates in the time, wanted at least 3: %s" % (page, len(numbered), times))
    for earlier, later in zip(numbered, numbered[1:]):
        # More than 0.99 s apart by the program's rule; at most a frame more (longest: a frame
        # of software WebGL on a busy machine takes seconds).
        if later - earlier <= 0.99 or later - earlier > longest:
            fail("%s: captions %.3f s apart (set at %s)" % (page, later - earlier, times))


def captions(web, snapshot):
    server = Server(web)
    browser = start(ENGINE)
    try:
        seen, times = watch_captions(browser, server, "treeview_gdi", 6)
        # The page's name as the window opens, then the program's base text, then its figures.
        if seen[0:2] != ["treeview_gdi", "GDI Verdalune v2.5 / FPS: "]:
            fail("treeview_gdi's first captions are %r" % seen[0:2])
        for caption in seen[2:]:
            if not GDI_CAPTION.fullmatch(caption):
                fail("treeview_gdi caption %r is not the program's" % caption)
        check_intervals("treeview_gdi", times[1:])  # its first two: the page's name, then its base text
        print("treeview_gdi captions: %s" % seen)
        seen, times = watch_captions(browser, server, "treeview_gl", 5)
        if seen[0] != "treeview_gl":
            fail("treeview_gl's first caption is %r, not the page's name" % seen[0])
        for caption in seen[1:]:
            match = GL_CAPTION.fullmatch(caption)
            if not match:
                fail("treeview_gl caption %r is not the program's" % caption)
            frames = int(match.group(1))
            if match.group(2) != grouped((frames + 1) * 131071) or match.group(3) != "131,071":
                fail("treeview_gl caption %r: wrong calls or rectangles for %d frames" % (caption, frames))
        check_intervals("treeview_gl", times, longest=10.0)
        print("treeview_gl captions: %s" % seen)
        layout_shifts(browser, server)
    finally:
        browser.close()
        server.close()


# Every layout shift the page has had (Chromium's Layout Instability API; the others have none).
SHIFTS = """new Promise(done => {
    if (!window.PerformanceObserver || !PerformanceObserver.supportedEntryTypes.includes('layout-shift'))
        return done(null);
    const observer = new PerformanceObserver(list => done(list.getEntries().map(e => e.value)));
    observer.observe({type: 'layout-shift', buffered: true});
    setTimeout(() => done(observer.takeRecords().map(e => e.value)), 1000);  // none buffered: no call
})"""


def layout_shifts(browser, server):
    """No layout shift while the captions arrive (the caption's line is kept from the start)."""
    for page in ("treeview_gl", "treeview_gdi"):
        browser.open(server.url(page + ".html"))
        browser.wait_for("(window.treeviewCaptions || []).length >= 3", 300, "three captions")
        shifts = browser.evaluate(SHIFTS)
        if shifts is None:
            print("%s: no layout shift figures in %s" % (page, ENGINE))
            continue
        if sum(shifts) > 0:
            fail("%s: the layout shifted as the captions arrived: %s" % (page, shifts))
        print("%s: no layout shift through its first three captions" % page)


def bad_start(web, snapshot):
    server = Server(web)
    browser = start(ENGINE, no_webgl=True)
    try:
        browser.open(server.url("treeview_gl.html"))
        browser.wait_for("window.treeviewExitStatus !== undefined", 60, "treeview_gl to give up")
        line, status, error, link = browser.evaluate(
            "[document.getElementById('status').textContent, window.treeviewExitStatus, window.treeviewError,"
            " (document.querySelector('#status a') || {getAttribute: () => null}).getAttribute('href')]")
        # The gdi page needs no WebGL.
        running_page(browser, server, "treeview_gdi")
        gdi_error = browser.evaluate("window.treeviewError")
    finally:
        browser.close()
        server.close()
    want = ("treeview_gl: cannot open an OpenGL window: this browser offers no WebGL (it is switched off or"
            " unsupported); treeview_gdi.html, beside this page, runs without it")
    if line != want or status != 1 or error != want:
        fail("without WebGL the page says %r with status %s (treeviewError %r), wanted %r with status 1"
             % (line, status, error, want))
    if link != "treeview_gdi.html":
        fail("without WebGL the line links to %r, not to treeview_gdi.html" % link)
    if gdi_error is not None:
        fail("without WebGL the gdi page says %r" % gdi_error)
    print("without WebGL: %r (linking to %s), status 1; the gdi page runs" % (line, link))


LOST_LINE = "treeview_gl: the WebGL context was lost; waiting for it to come back"
LOSE = "(() => { window.testLoss = Module.treeviewGL.getExtension('WEBGL_lose_context'); " \
       "window.testLoss.loseContext(); return true; })()"
RESTORE = "(() => { window.testLoss.restoreContext(); return true; })()"
STATUS = "document.getElementById('status').textContent"


def lose_context(browser, what):
    browser.evaluate(LOSE)
    browser.wait_for("window.treeviewContextLost === true && %s === %r" % (STATUS, LOST_LINE), 60,
                     "the page to say the context was lost (%s)" % what)


def restore_context(browser, what):
    browser.evaluate(RESTORE)
    browser.wait_for("window.treeviewContextLost === false && %s === ''" % STATUS, 120,
                     "the context to be drawn on again (%s)" % what)


def context_lost(web, snapshot):
    server = Server(web)
    browser = start(ENGINE)
    try:
        # Running: no frame drawn or counted while lost, then on from there.
        running_page(browser, server, "treeview_gl")
        lose_context(browser, "running")
        frames, captions = browser.evaluate("[window.treeviewFrames, window.treeviewCaptions.length]")
        time.sleep(3)  # three caption windows: nothing may be counted or rewritten in them
        after, captions_after = browser.evaluate("[window.treeviewFrames, window.treeviewCaptions.length]")
        if after != frames or captions_after != captions:
            fail("while lost the page went on: frames %d -> %d, captions %d -> %d"
                 % (frames, after, captions, captions_after))
        restore_context(browser, "running")
        browser.wait_for("window.treeviewFrames >= %d" % (frames + 3), 120, "frames after the restore")
        if browser.evaluate("window.treeviewError") is not None:
            fail("after the restore: %s" % browser.evaluate("window.treeviewError"))
        print("%s: running gl page lost its context at frame %d: said so, no frames or captions for 3 s; "
              "given back, it drew on (frame %d)" % (ENGINE, frames, browser.evaluate("window.treeviewFrames")))
        # Lost, Escape still ends it.
        lose_context(browser, "before Escape")
        browser.key("Escape", "Escape", 27)
        ended(browser, "treeview_gl")
        print("%s: lost again, Escape ended it with status 0" % ENGINE)
        # Held: the held frame drawn again on the new context, as it was.
        browser.open(server.url("treeview_gl.html?hold=2"))
        browser.wait_for("window.treeviewHeld === 2", 120, "frame 2 to be held")
        lose_context(browser, "held")
        restore_context(browser, "held")
        page, width, height = browser.canvas_rgb()
        listing = browser.evaluate("window.treeviewPrimitives()")
        if browser.evaluate("window.treeviewFrames") != 2:
            fail("the held page drew on past frame 2 through the loss")
    finally:
        browser.close()
        server.close()
    check_gl_frame(snapshot, 2, page, width, height, listing)
    print("%s: held frame 2 after a loss and restore equals the snapshot as above" % ENGINE)


# ---- fitting the screen, taps, pages that cannot run, the site ----------------------------------

# name: (width, height, device scale, touch)
DEVICES = {"phone": (390, 844, 3, True), "phone-landscape": (844, 390, 3, True), "laptop": (1366, 657, 1, False),
           "laptop-125": (1536, 864, 1.25, False), "laptop-150": (1280, 720, 1.5, False),
           "laptop-175": (1097, 617, 1.75, False), "desktop": (1920, 1080, 1, False)}
SHOTS = os.environ.get("TREEVIEW_WEB_SHOTS")

GEOMETRY = """(() => {
    const box = id => { const r = document.getElementById(id).getBoundingClientRect();
                        return [r.left, r.top, r.right, r.bottom]; };
    const canvas = document.getElementById('canvas'), caption = document.getElementById('caption');
    return {inner: [innerWidth, innerHeight], dpr: devicePixelRatio,
            zoom: window.visualViewport ? visualViewport.scale : 1, canvas: box('canvas'),
            caption: box('caption'), stage: box('stage'), status: box('status'), size: [canvas.width, canvas.height],
            font: parseFloat(getComputedStyle(caption).fontSize), rendering: getComputedStyle(canvas).imageRendering,
            scroll: [scrollX, scrollY, document.documentElement.scrollWidth, document.documentElement.scrollHeight],
            status_text: document.getElementById('status').textContent, frames: window.treeviewFrames};
})()"""


def near(a, b, tolerance=0.75):
    return abs(a - b) <= tolerance


def shown_scale(area_width, area_height, columns, rows, ratio):
    """CSS px a canvas pixel: 1:1 where it fits, else the largest that fits; below device scale 2
    (and at 1:1 on any scale) snapped down to whole device pixels where at least one fits."""
    scale = min(1.0, area_width / columns, area_height / rows)
    whole = math.floor(scale * ratio + 1e-9)
    if whole >= 1 and (ratio < 2 or scale == 1.0):
        scale = whole / ratio
    return scale


def check_fit(g, what, size=None):
    """The page shown whole in its viewport: caption on top, the canvas 1:1 or scaled down to fit
    beside it, aspect kept, centred; nothing to scroll. Returns the canvas's scale."""
    width, height = g["inner"]
    if size and (width, height) != size[0:2]:
        fail("%s: the viewport is %dx%d, not the %dx%d asked for" % (what, width, height, size[0], size[1]))
    if size and not near(g["dpr"], size[2], 0.01):
        fail("%s: device scale %s, not %s" % (what, g["dpr"], size[2]))
    if not near(g["zoom"], 1, 0.001):
        fail("%s: the browser zooms the page to %s (no viewport meta?)" % (what, g["zoom"]))
    left, top, right, bottom = g["caption"]
    if left < -0.5 or top < -0.5 or right > width + 0.5 or bottom > height + 0.5 or bottom - top < 10:
        fail("%s: caption box %s outside the %dx%d screen" % (what, g["caption"], width, height))
    if g["font"] * g["zoom"] < 10:
        fail("%s: caption text %s px high" % (what, g["font"] * g["zoom"]))
    stage = g["stage"]
    if not (near(stage[0], 0) and near(stage[1], bottom) and near(stage[2], width) and near(stage[3], height)):
        fail("%s: the canvas's area %s is not the screen below the caption (%dx%d, caption to %s)"
             % (what, stage, width, height, bottom))
    area_width, area_height = stage[2] - stage[0], stage[3] - stage[1]
    columns, rows = g["size"]
    scale = shown_scale(area_width, area_height, columns, rows, g["dpr"])
    c = g["canvas"]
    layout_unit = g["dpr"] / 64 + 1e-6  # engines lay out in 1/64 CSS px
    if not (near(c[0] * g["dpr"], round(c[0] * g["dpr"]), layout_unit) and
            near(c[1] * g["dpr"], round(c[1] * g["dpr"]), layout_unit)):
        fail("%s: canvas at %s CSS px: not on a device pixel at scale %s" % (what, c[0:2], g["dpr"]))
    if not (near(c[2] - c[0], columns * scale) and near(c[3] - c[1], rows * scale)):
        fail("%s: canvas shown %.1fx%.1f, wanted %.1fx%.1f (scale %.4f)"
             % (what, c[2] - c[0], c[3] - c[1], columns * scale, rows * scale, scale))
    if not (near(c[0] - stage[0], stage[2] - c[2], 1.0) and near(c[1] - stage[1], stage[3] - c[3], 1.0)):
        fail("%s: canvas %s not centred in %s" % (what, c, stage))
    if c[0] < -0.5 or c[1] < bottom - 0.5 or c[2] > width + 0.5 or c[3] > height + 0.5:
        fail("%s: canvas %s outside the screen below the caption" % (what, c))
    scroll_x, scroll_y, scroll_width, scroll_height = g["scroll"]
    if scroll_x or scroll_y or scroll_width > width or scroll_height > height:
        fail("%s: the page scrolls (at %s,%s; %sx%s in %dx%d)" % (what, scroll_x, scroll_y, scroll_width,
                                                                scroll_height, width, height))
    screen_pixels = scale * g["dpr"]
    crisp = near(screen_pixels, round(screen_pixels), 1e-6)
    if crisp != (g["rendering"] in ("pixelated", "crisp-edges", "-moz-crisp-edges")):
        fail("%s: %s screen pixels a canvas pixel, image-rendering %r" % (what, screen_pixels, g["rendering"]))
    return scale


def check_status_seen(g, what):
    """The status line on screen, over or above the canvas."""
    width, height = g["inner"]
    s, c, caption = g["status"], g["canvas"], g["caption"]
    if not g["status_text"] or s[3] - s[1] < 10:
        fail("%s: no status line shown (%r, box %s)" % (what, g["status_text"], s))
    if s[0] < -0.5 or s[1] < caption[3] - 0.5 or s[2] > width + 0.5 or s[3] > height + 0.5 or s[1] >= c[3]:
        fail("%s: status line %s not on screen over or above the canvas %s" % (what, s, c))


def save_shot(browser, name):
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        with open(os.path.join(SHOTS, "%s_%s.png" % (ENGINE, name)), "wb") as f:
            f.write(browser.screenshot())


def fit_page(browser, server, page, device, size):
    what = "%s %s %s" % (ENGINE, page, device)
    if browser.viewport and browser.viewport != size[0:2]:
        print("%s: the window cannot be made %dx%d; checked at the %dx%d it gives"
              % (ENGINE, size[0], size[1], browser.viewport[0], browser.viewport[1]))
        size = browser.viewport + size[2:]
    running_page(browser, server, page)
    g = browser.evaluate(GEOMETRY)
    scale = check_fit(g, what, size)
    save_shot(browser, "%s_%s" % (page, device))
    # Keys that scroll a page move nothing here: the gl page goes on through them, the gdi page
    # ends on the first; the others then reach a page whose program has ended.
    frames = g["frames"]
    for key, code, key_code, text in (("ArrowDown", "ArrowDown", 40, ""), ("PageDown", "PageDown", 34, ""),
                                      (" ", "Space", 32, " "), ("End", "End", 35, "")):
        browser.key(key, code, key_code, text)
    if page == "treeview_gl":
        browser.wait_for("window.treeviewFrames >= %d" % (frames + 3), 120, "frames after the keys")
        browser.key("Escape", "Escape", 27)
    ended(browser, page)
    after = browser.evaluate(GEOMETRY)
    check_fit(after, what + " after the keys", size)
    if after["caption"] == g["caption"] and after["canvas"] != g["canvas"]:
        fail("%s: the keys moved the page: canvas %s, then %s" % (what, g["canvas"], after["canvas"]))
    check_status_seen(after, what)
    save_shot(browser, "%s_%s_ended" % (page, device))
    width, height = g["inner"]
    print("%-8s %-13s %-15s %4dx%-4d scale %s: fits, canvas %.0fx%.0f at %.3f (%s), caption %.0f px (%.0f device px),"
          " status line %r on screen" % (ENGINE, page, device, width, height, g["dpr"], g["canvas"][2] - g["canvas"][0],
                                         g["canvas"][3] - g["canvas"][1], scale, g["rendering"], g["font"],
                                         g["font"] * g["dpr"], after["status_text"]))


def fractional_scale_possible(device):
    scale = DEVICES[device][2]
    if ENGINE == "webkit" and scale != int(scale):
        skip("WebKitGTK's device scale is GTK's whole GDK_SCALE: no %s" % scale)


def fit(web, device):
    if device in DEVICES:
        fractional_scale_possible(device)
    server = Server(web)
    try:
        if device == "resize":
            # A window resized while the page runs: re-fitted each time.
            browser = start(ENGINE, device=DEVICES["laptop"])
            running_page(browser, server, "treeview_gl")
            # The last: the same size at device scale 1.25 (a move to another screen, browser zoom).
            sizes = [(1920, 1080, 1, False), (700, 450, 1, False), (1100, 760, 1, False), (1100, 760, 1.25, False)]
            if ENGINE == "webkit":
                sizes.pop()  # its device scale is GTK's, fixed at the start
            elif ENGINE == "chromium":
                # Headless chromium's emulated scale change fires neither resize nor a media query
                # change (a real screen change does): checked in Firefox.
                print("chromium: a change of device scale alone is not checked (its emulation fires no event)")
                sizes.pop()
            for size in sizes:
                browser.device(*size)
                browser.wait_for("innerWidth === %d && innerHeight === %d && devicePixelRatio === %s"
                                 % (size[0], size[1], size[2]), 60, "the new size")
                columns, rows = 1200, 700
                area = size[1] - browser.evaluate("document.getElementById('caption').getBoundingClientRect().bottom")
                want = columns * shown_scale(size[0], area, columns, rows, size[2])
                browser.wait_for("""(() => {
                    const c = document.getElementById('canvas').getBoundingClientRect();
                    const s = document.getElementById('stage').getBoundingClientRect();
                    return Math.abs(c.width - %f) < 0.75 && Math.abs(c.top - s.top - (s.bottom - c.bottom)) <= 1 &&
                           Math.abs(c.left - s.left - (s.right - c.right)) <= 1; })()""" % want, 60,
                                 "the canvas to be re-fitted to %dx%d and centred" % size[0:2])
                scale = check_fit(browser.evaluate(GEOMETRY), "%s resized to %dx%d" % (ENGINE, size[0], size[1]), size)
                print("%s: resized to %dx%d at scale %s while running: re-fitted at %.3f"
                      % (ENGINE, size[0], size[1], size[2], scale))
            browser.close()
            return
        if device not in DEVICES:
            fail("unknown device %r" % device)
        browser = start(ENGINE, device=DEVICES[device])
        try:
            for page in ("treeview_gl", "treeview_gdi"):
                fit_page(browser, server, page, device, DEVICES[device])
        finally:
            browser.close()
    finally:
        server.close()


def crisp(web, snapshot, device):
    """The held gdi frame (a dozen colours) on a screen of fractional device scale: a canvas pixel
    on whole device pixels shows no colour of its own; smoothing shows thousands."""
    if device not in DEVICES:
        fail("unknown device %r" % device)
    fractional_scale_possible(device)
    server = Server(web)
    browser = start(ENGINE, device=DEVICES[device])
    try:
        browser.open(server.url("treeview_gdi.html?hold=50"))
        browser.wait_for("window.treeviewHeld === 50", HOLD_SECONDS, "frame 50 to be held")
        g = browser.evaluate(GEOMETRY)
        shot = browser.screenshot()
    finally:
        browser.close()
        server.close()
    path = tempfile.NamedTemporaryFile(suffix=".png", delete=False).name
    with open(path, "wb") as f:
        f.write(shot)
    rgb, width, height = png_rgb(path)
    os.unlink(path)
    ratio = g["dpr"]
    if abs(width - g["inner"][0] * ratio) >= 1 or abs(height - g["inner"][1] * ratio) >= 1:
        fail("the screenshot is %dx%d, not the %sx%s CSS px viewport in device pixels" % (width, height, *g["inner"]))
    left, top, right, bottom = (round(v * ratio) for v in g["canvas"])
    right, bottom = min(right, width), min(bottom, height)
    colours = set()
    for y in range(top, bottom):
        row = rgb[(y * width + left) * 3:(y * width + right) * 3]
        colours.update(row[i:i + 3] for i in range(0, len(row), 3))
    print("%s %s: the held gdi frame 50 shown %dx%d device px (%.4g CSS px a canvas pixel, %s): %d colours"
          % (ENGINE, device, right - left, bottom - top, (g["canvas"][2] - g["canvas"][0]) / 1200, g["rendering"],
             len(colours)))
    if len(colours) > 24:
        fail("%d colours in the canvas's device pixels: it is smoothed" % len(colours))


def canvas_middle(browser):
    c = browser.evaluate(GEOMETRY)["canvas"]
    return (c[0] + c[2]) / 2, (c[1] + c[3]) / 2


def tap(web, snapshot):
    server = Server(web)
    browser = start(ENGINE, device=DEVICES["phone"])
    try:
        # Whether the engine's driver can tap at all: some give a touch pointer as the mouse.
        browser.open(server.url("index.html"))
        browser.evaluate("(() => { window.seen = []; addEventListener('pointerdown', e => seen.push(e.pointerType),"
                         " true); addEventListener('click', e => e.preventDefault(), true); return true; })()")
        browser.tap(2, 2)
        seen = browser.wait_for("window.seen.length && window.seen", 60, "the tap to arrive")
        if seen != ["touch"]:
            skip("%s's driver gives a touch pointer's press as pointerType %s: no tap to test with" % (ENGINE, seen))
        # A mouse click does nothing, as on the desktop; a tap then ends the gdi page.
        running_page(browser, server, "treeview_gdi")
        browser.click(*canvas_middle(browser))
        frames = browser.evaluate("window.treeviewFrames")
        browser.wait_for("window.treeviewFrames >= %d" % (frames + 5), 120, "frames after the click")
        if browser.evaluate("window.treeviewExitStatus") is not None:
            fail("a mouse click ended the gdi page")
        browser.tap(*canvas_middle(browser))
        ended(browser, "treeview_gdi")
        print("%s: a click left the gdi page running, a tap ended it with status 0" % ENGINE)
        # A held gdi page: the tap ends it showing the held frame.
        browser.open(server.url("treeview_gdi.html?hold=2"))
        browser.wait_for("window.treeviewHeld === 2", 120, "frame 2 to be held")
        browser.tap(*canvas_middle(browser))
        ended(browser, "treeview_gdi")
        if os.access(snapshot, os.X_OK):
            page, _, _ = browser.canvas_rgb()
            count, _ = differing(page, snapshot_png(snapshot, "gdi", 2)[0])
            if count:
                fail("the tapped held gdi page does not show frame 2: %d pixels differ" % count)
        # A held gl page: the tap releases it and it goes on.
        browser.open(server.url("treeview_gl.html?hold=2"))
        browser.wait_for("window.treeviewHeld === 2", 120, "frame 2 to be held")
        browser.tap(*canvas_middle(browser))
        browser.wait_for("window.treeviewFrames >= 4", 120, "frames after the tap")
        if browser.evaluate("window.treeviewExitStatus") is not None:
            fail("a tap ended the gl page")
        print("%s: a tap ended a held gdi page (frame 2 shown) and released a held gl page" % ENGINE)
    finally:
        browser.close()
        server.close()


# case: (page, how the server serves, browser switches, what the page must say first)
CANNOT_RUN = {
    "file": ("treeview_gl", {}, {}, "treeview_gl: cannot start from a file: the page must be served over HTTP."),
    "no-wasm-file": ("treeview_gl", {"hidden": ("treeview_gl.wasm",)}, {},
                     "treeview_gl: cannot start: treeview_gl.wasm could not be loaded (HTTP 404"),
    "no-js-file": ("treeview_gdi", {"hidden": ("treeview_gdi.js",)}, {},
                   "treeview_gdi: cannot start: treeview_gdi.js could not be loaded (HTTP 404"),
    "js-as-text": ("treeview_gdi", {"plain_js": True}, {},
                   "treeview_gdi: cannot start: treeview_gdi.js was served as text/plain, not as JavaScript"),
    # A .js beside a .wasm of another build (an old one cached, an upload half done).
    "mismatch": ("treeview_gl", {"other_build": "treeview_gl.wasm"}, {},
                 "treeview_gl: cannot start: treeview_gl.js and treeview_gl.wasm are from different builds ("),
    "no-webassembly": ("treeview_gdi", {}, {"no_wasm": True},
                       "treeview_gdi: cannot start: this browser has no WebAssembly"),
    # The program stopping by itself: emscripten's abort (a failed check, no memory) ...
    "abort": ("treeview_gl", {}, {}, "treeview_gl stopped: "),
    # ... and an error thrown out of the program (a trap, a failing browser call).
    "throw": ("treeview_gdi", {}, {}, "treeview_gdi stopped: Error: the clock is gone"),
}


def other_build_folder(web, wasm):
    """A copy of the pages' files whose .wasm says it is of another build (its version section
    changed), as a .wasm built anew beside a .js that stayed."""
    folder = tempfile.mkdtemp(prefix="treeview-other-build-")
    for name in os.listdir(web):
        if name.endswith((".html", ".js", ".wasm")):
            shutil.copy(os.path.join(web, name), folder)
    with open(os.path.join(folder, wasm), "rb") as f:
        data = f.read()
    at = data.rindex(b"treeview.build") + len(b"treeview.build")
    version = data[at:at + 16]
    other = bytes(b"0123456789abcdef"[(b"0123456789abcdef".index(c) + 1) % 16] for c in version)
    with open(os.path.join(folder, wasm), "wb") as f:
        f.write(data[:at] + other + data[at + 16:])
    return folder


def cannot_run(web, case):
    if case not in CANNOT_RUN:
        fail("unknown case %r" % case)
    page, serving, switches, want = CANNOT_RUN[case]
    folder = other_build_folder(web, serving["other_build"]) if "other_build" in serving else web
    server = Server(folder, hidden=serving.get("hidden", ()), plain_js=serving.get("plain_js", False))
    browser = start(ENGINE, device=DEVICES["laptop"], **switches)
    try:
        url = "file://" + os.path.abspath(os.path.join(web, page + ".html")) if case == "file" else \
            server.url(page + ".html")
        began = time.time()
        browser.open(url)
        if case == "abort":
            running_page(browser, server, page)
            browser.evaluate("(() => { try { abort('a test stops it'); } catch (e) {} return true; })()")
        elif case == "throw":
            running_page(browser, server, page)
            browser.evaluate("(() => { performance.now = () => { throw new Error('the clock is gone'); };"
                             " return true; })()")
        browser.wait_for("window.treeviewError !== undefined", 60, "the page to say why it cannot run")
        took = time.time() - began
        g = browser.evaluate(GEOMETRY)
        error = browser.evaluate("window.treeviewError")
        if not error.startswith(want) or g["status_text"] != error:
            fail("%s: the page says %r (treeviewError %r), wanted %r..." % (case, g["status_text"], error, want))
        if case == "file" and not ("./run.sh web" in error and "python3 -m http.server" in error):
            fail("%s: %r does not say how to serve the page" % (case, error))
        check_status_seen(g, "%s %s" % (ENGINE, case))
        if browser.evaluate("window.treeviewExitStatus") is not None:
            fail("%s: an exit status was given, %s" % (case, browser.evaluate("window.treeviewExitStatus")))
        if case in ("abort", "throw"):
            frames = browser.evaluate("window.treeviewFrames")
            time.sleep(1)
            if browser.evaluate("window.treeviewFrames") != frames:
                fail("%s: the program drew on after it stopped" % case)
        save_shot(browser, "cannot_run_" + case)
        print("%s %s: %r, on screen at %s, %.1f s after the page was opened"
              % (ENGINE, case, error, [round(v) for v in g["status"]], took))
    finally:
        browser.close()
        server.close()
        if folder != web:
            shutil.rmtree(folder, ignore_errors=True)


SITE = ["index.html", "treeview_gdi.html", "treeview_gdi.js", "treeview_gdi.wasm", "treeview_gdi_1200.webp",
        "treeview_gdi_640.webp", "treeview_gl.html", "treeview_gl.js", "treeview_gl.wasm", "treeview_gl_1200.webp",
        "treeview_gl_640.webp"]


def installed_site(web):
    """What `cmake --install` puts into a fresh folder: exactly the site's files."""
    cmake = os.environ.get("TREEVIEW_CMAKE") or shutil.which("cmake")
    if not cmake:
        skip("no cmake to install the site with")
    root = tempfile.mkdtemp(prefix="treeview-site-")
    folder = os.path.join(root, "some", "path", "treeview")
    done = subprocess.run([cmake, "--install", web, "--prefix", folder], capture_output=True, text=True)
    if done.returncode != 0:
        fail("cmake --install %s: %s" % (web, done.stdout + done.stderr))
    files = sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, names in os.walk(folder) for f in names)
    if files != SITE:
        fail("cmake --install put %s, not exactly the site %s" % (files, SITE))
    for page in ("index.html", "treeview_gl.html", "treeview_gdi.html"):
        with open(os.path.join(folder, page), "rb") as f:
            head = f.read(1024)
        if b'<meta charset="utf-8">' not in head:
            fail("%s: no <meta charset> in its first 1,024 bytes" % page)
    return root, folder


def site(web):
    """The installed site under a deep path: its index shows both pictures and links to the
    pages, which run there with versioned files; nothing is asked for outside the folder."""
    root, _ = installed_site(web)
    server = Server(root)
    browser = start(ENGINE, device=DEVICES["laptop"])
    folder = "/some/path/treeview/"
    try:
        browser.open(server.url(folder.lstrip("/")))
        browser.wait_for("Array.from(document.images).every(i => i.complete)", 60, "the pictures")
        index = browser.evaluate("""(() => ({
            pictures: Array.from(document.images).map(i => [i.getAttribute('src'), i.naturalWidth, i.currentSrc]),
            links: Array.from(document.links).map(a => a.getAttribute('href')),
            text: document.body.innerText}))()""")
        pictures = [p for p in index["pictures"] if p[1] > 0]
        pages = sorted(set(h for h in index["links"] if h.endswith(".html")))
        if len(pictures) < 2 or pages != ["treeview_gdi.html", "treeview_gl.html"]:
            fail("index: pictures %s, links %s" % (index["pictures"], index["links"]))
        for target in [p[0] for p in index["pictures"]] + index["links"]:
            if target.startswith("/") or "://" in target or target.startswith(".."):
                fail("index: %r is not a link inside the folder" % target)
        descriptions = {}
        for page in pages:
            browser.evaluate("(() => { document.querySelector('a[href=\"%s\"]').click(); return true; })()" % page)
            browser.wait_for("location.pathname === '%s%s'" % (folder, page), 60, "the link to " + page)
            browser.wait_for("document.readyState === 'complete' && window.treeviewFrames >= 3", 120,
                             page + " to run")
            foreign = browser.evaluate("performance.getEntriesByType('resource').map(e => e.name)"
                                       ".filter(n => !n.startsWith(location.origin + '%s'))" % folder)
            if foreign:
                fail("%s asked for %s, outside its folder" % (page, foreign))
            descriptions[page] = browser.evaluate(
                "(document.querySelector('meta[name=description]') || {content: ''}).content")
            if len(descriptions[page]) < 50:
                fail("%s: its description is %r" % (page, descriptions[page]))
            browser.open(server.url(folder.lstrip("/")))
        outside = [r for r in server.requests if not r.startswith(folder)]
        if outside:
            fail("requests outside the folder: %s" % outside)
        program_files = [r for r in server.requests if re.search(r"\.(js|wasm)(\?|$)", r)]
        unversioned = [r for r in program_files if not re.search(r"\?v=[0-9a-f]{16}$", r)]
        if len(program_files) < 4 or unversioned:
            fail("the pages' .js and .wasm asked for as %s: each wants a content version" % program_files)
        print("%s: the installed site (%d files) at %s shows %d pictures (%s), links %s run; all %d requests inside"
              " the folder, the programs' versioned (%s)" % (ENGINE, len(SITE), folder, len(pictures),
                                                            [p[2].rsplit("/", 1)[-1] for p in pictures], pages,
                                                            len(server.requests), ", ".join(program_files)))
    finally:
        browser.close()
        server.close()
        shutil.rmtree(root, ignore_errors=True)


def main():
    global ENGINE
    if len(sys.argv) < 5 or sys.argv[3] not in ENGINES:
        print(__doc__)
        sys.exit(2)
    web, snapshot, ENGINE, test = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
    del sys.argv[3]  # the test's own argument comes fourth, as before
    for page in ("treeview_gl", "treeview_gdi"):
        if not os.path.exists(os.path.join(web, page + ".html")):
            skip("%s.html is not built in %s" % (page, web))
    if test in ("gdi-frame", "gl-frame", "context-lost") and not os.access(snapshot, os.X_OK):
        skip("no native treeview_snapshot at %s (build the release preset first)" % snapshot)
    # WebKitGTK's web process has died of a corrupted heap now and then (glibc's malloc checks:
    # "malloc_consolidate(): unaligned fastbin chunk detected"), in any case: the case once more,
    # saying so; a second death fails it.
    for attempt in (1, 2):
        try:
            run(web, snapshot, test)
            return
        except BrowserCrashed as crash:
            if attempt == 2:
                fail("the browser's page died again: %s" % crash)
            print("the browser's page died (%s); the case once more" % crash)


def run(web, snapshot, test):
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
    elif test == "fit":
        fit(web, sys.argv[4])
    elif test == "crisp":
        crisp(web, snapshot, sys.argv[4])
    elif test == "context-lost":
        context_lost(web, snapshot)
    elif test == "tap":
        tap(web, snapshot)
    elif test == "cannot-run":
        cannot_run(web, sys.argv[4])
    elif test == "site":
        site(web)
    else:
        print(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main()
