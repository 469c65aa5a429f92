"""browser.py - the three browser engines the web pages are tested in, each driven as its own
tools drive it, and a static file server; for the web pages' tests and benchmark.

  chromium  headless, the DevTools protocol over a web socket (Debian's python3-websocket)
  firefox   Firefox ESR with a window on a private Xvfb (headless Firefox has no WebGL), its own
            WebDriver BiDi (--remote-debugging-port) over a web socket: no separate driver
  webkit    WebKitGTK's MiniBrowser on a private Xvfb through WebKitWebDriver (webkit2gtk-driver),
            classic WebDriver over HTTP

Each browser gets a fresh profile and runs as a user's would (no flags that change how pages
run, except where a test switches a feature off); chromium gets --no-sandbox only as root. A
browser that cannot be started is a skip whose reason is the browser's own error output.

The pages are served from the web build's folder on 127.0.0.1 by a plain file server (no special
headers, as any static host would serve them); files named in `hidden` answer 404, and with
`plain_js` every .js is sent as text/plain with X-Content-Type-Options: nosniff (a server that
does not know the type, behind a proxy that adds the header).
"""
import atexit
import base64
import functools
import http.server
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

SKIP = 77  # ctest's SKIP_RETURN_CODE for these tests
# Stopped from outside (ctest's timeout, Ctrl+C): end as on a failure, so the browsers go too.
signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
ENGINES = ("chromium", "firefox", "webkit")
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


class BrowserCrashed(Exception):
    """The browser's page process died under the test (its own output says why)."""


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(SKIP)


def fail(reason):
    print("FAILED: " + reason)
    sys.exit(1)


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def _websocket():
    try:
        import websocket  # Debian's python3-websocket
        return websocket
    except ImportError:
        skip("no python3-websocket for /usr/bin/python3")


def _tail(path, lines=12):
    try:
        with open(path, errors="replace") as f:
            text = [line.rstrip() for line in f if line.strip()]
    except OSError:
        return ""
    return " | ".join(text[-lines:])


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """The web build's folder over HTTP on 127.0.0.1, any free port, in a thread of this process."""

    def __init__(self, folder, hidden=(), plain_js=False):
        self.requests = []  # the paths asked for
        kind = type("Handler", (_QuietHandler,), {"hidden": set(hidden), "requests": self.requests,
                                                   "plain_js": plain_js})
        handler = functools.partial(kind, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, page):
        return "http://127.0.0.1:%d/%s" % (self.port, page)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    hidden = set()
    requests = []
    plain_js = False

    def guess_type(self, path):
        if self.plain_js and str(path).endswith(".js"):
            return "text/plain"
        return super().guess_type(path)

    def end_headers(self):
        if self.plain_js:
            self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def send_head(self):
        self.requests.append(self.path)
        if self.path.split("?")[0].rsplit("/", 1)[-1] in self.hidden:
            self.send_error(404, "File not found")
            return None
        return super().send_head()

    def log_message(self, format, *args):
        pass


class Xvfb:
    """A private X server (its display number picked by Xvfb itself), big enough for a phone's
    screen at device scale 3."""

    def __init__(self, log):
        if not shutil.which("Xvfb"):
            skip("no Xvfb (Debian package xvfb)")
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "2600x2600x24",
                                         "-nolisten", "tcp"], pass_fds=(write,), stdout=log, stderr=log,
                                        start_new_session=True)
        os.close(write)
        number = b""
        deadline = time.time() + 60
        while not number.endswith(b"\n") and time.time() < deadline:
            part = os.read(read, 16)
            if not part:
                break
            number += part
        os.close(read)
        if not number.strip():
            self.close()
            skip("Xvfb did not start: " + _tail(log.name))
        self.display = ":" + number.decode().strip()

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()


class _Engine:
    """What the tests use of a browser; each engine below fills in the transport."""

    name = ""
    viewport = None  # where the viewport asked for could not be had: the one given instead

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="treeview-%s-" % self.name)
        self.log = open(os.path.join(self.profile, "browser.log"), "w+")
        self.processes = []
        atexit.register(self.close)  # a failure ends the script with sys.exit: the browser goes too

    def cannot_start(self, what):
        reason = _tail(self.log.name)
        self.close()
        skip("%s did not start (%s)%s" % (self.name, what, ": " + reason if reason else ""))

    def evaluate(self, expression):
        raise NotImplementedError

    def open(self, url):
        self.navigate(url)
        self.wait_for("document.readyState === 'complete'", 60, "the page to load")

    def wait_for(self, expression, seconds, what):
        deadline = time.time() + seconds
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.time() > deadline:
                fail("%s: timed out after %d s waiting for %s (status line: %r)"
                     % (self.name, seconds, what, self.evaluate(
                         "document.getElementById('status') && document.getElementById('status').textContent")))
            time.sleep(0.1)

    def canvas_rgb(self):
        """The canvas's pixels as bytes, three a pixel, rows top first; and its width and height."""
        # Read in pieces of 1 MB: WebKitWebDriver's process has crashed on a single result of
        # 4.5 MB (the canvas's 3.4 MB in base64), now and then.
        width, height, length = self.evaluate("""(() => {
            const canvas = document.getElementById('canvas');
            const copy = document.createElement('canvas');
            copy.width = canvas.width; copy.height = canvas.height;
            const context = copy.getContext('2d');
            context.drawImage(canvas, 0, 0);
            const data = context.getImageData(0, 0, copy.width, copy.height).data;
            let text = '';
            for (let i = 0; i < data.length; i += 0x8000)
                text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
            window.treeviewTestPixels = btoa(text);
            return [copy.width, copy.height, window.treeviewTestPixels.length];
        })()""")
        piece = 1 << 20
        text = "".join(self.evaluate("window.treeviewTestPixels.substring(%d, %d)" % (at, at + piece))
                       for at in range(0, length, piece))
        self.evaluate("(() => { delete window.treeviewTestPixels; return true; })()")
        encoded = [width, height, text]
        width, height, rgba = encoded[0], encoded[1], base64.b64decode(encoded[2])
        rgb = bytearray(width * height * 3)
        rgb[0::3] = rgba[0::4]
        rgb[1::3] = rgba[1::4]
        rgb[2::3] = rgba[2::4]
        return bytes(rgb), width, height

    def close(self):
        # Each process leads a group of its own (started so): its helpers go with it.
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                    process.wait(timeout=20)
                except Exception:
                    try:
                        os.killpg(process.pid, signal.SIGKILL)
                    except OSError:
                        pass
                    process.wait()
        self.processes = []
        if not self.log.closed:
            self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class Browser(_Engine):
    """One headless chromium with one page, driven over its DevTools web socket."""

    name = "chromium"

    def __init__(self, extra_flags=(), device=None, no_wasm=False):
        websocket = _websocket()
        chromium = find_chromium()
        if chromium is None:
            skip("no chromium (Debian package chromium) on PATH")
        super().__init__()
        flags = ["--headless=new", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + self.profile,
                 "--remote-debugging-port=0", "--window-size=1200,800"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        process = subprocess.Popen([chromium] + flags + list(extra_flags) + ["about:blank"],
                                   stdout=self.log, stderr=self.log, start_new_session=True)
        self.processes.append(process)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 60
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if process.poll() is not None:
                self.cannot_start("exit status %s" % process.poll())
            if time.time() > deadline:
                self.cannot_start("no DevTools port after 60 s")
            time.sleep(0.1)
        time.sleep(0.2)
        port = int(open(port_file).read().split()[0])
        pages = []
        while not pages:
            targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port))
            pages = [t for t in targets if t.get("type") == "page"]
            if time.time() > deadline:
                self.cannot_start("it offered no page to drive")
            time.sleep(0.1)
        self.socket = websocket.create_connection(pages[0]["webSocketDebuggerUrl"], timeout=300,
                                                  suppress_origin=True)
        self.next_id = 0
        if no_wasm:
            # V8's switch for it (--noexpose-wasm) is not passed to pages here: the page's world
            # without it, as a browser that has none.
            self.call("Page.enable")
            self.call("Page.addScriptToEvaluateOnNewDocument", source="delete globalThis.WebAssembly;")
        if device:
            self.device(*device)

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    fail("%s: %s" % (method, message["error"]))
                return message.get("result", {})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            fail("page script failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def device(self, width, height, scale=1, touch=False):
        """The page's viewport as a screen of that size and device scale; a phone's (mobile layout,
        touch) with touch."""
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=scale,
                  mobile=touch, screenWidth=width, screenHeight=height)
        self.call("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5 if touch else 1)

    def key(self, key, code, key_code, text=""):
        """One press and release of a key, as a keyboard gives it."""
        down = {"type": "keyDown", "key": key, "code": code, "windowsVirtualKeyCode": key_code,
                "nativeVirtualKeyCode": key_code}
        if text:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code, windowsVirtualKeyCode=key_code,
                  nativeVirtualKeyCode=key_code)

    def tap(self, x, y):
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def screenshot(self):
        return base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])


# WebDriver's key values for the keys the tests press (the rest are their own text).
_WEBDRIVER_KEYS = {"Escape": "\ue00c", "Enter": "\ue007", "F1": "\ue031", "Shift": "\ue008",
                   "ArrowDown": "\ue015", "ArrowUp": "\ue013", "PageDown": "\ue00f", "End": "\ue010",
                   "Home": "\ue011"}


def _key_actions(key):
    value = _WEBDRIVER_KEYS.get(key, key)
    return [{"type": "key", "id": "keyboard",
             "actions": [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]}]


def _pointer_actions(kind, x, y):
    return [{"type": "pointer", "id": kind, "parameters": {"pointerType": kind},
             "actions": [{"type": "pointerMove", "x": int(x), "y": int(y), "duration": 0},
                         {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}]


# The result as JSON text, so that both WebDriver flavours give plain values back.
def _as_json(expression):
    return "(async () => JSON.stringify(await (%s)))()" % expression


class Firefox(_Engine):
    """Firefox ESR with a window on a private Xvfb, driven over its own WebDriver BiDi."""

    name = "firefox"

    def __init__(self, prefs=(), device=None):
        websocket = _websocket()
        firefox = shutil.which("firefox-esr") or shutil.which("firefox")
        if firefox is None:
            skip("no firefox-esr (Debian package firefox-esr) on PATH")
        super().__init__()
        self.xvfb = Xvfb(self.log)
        self.processes.append(self.xvfb.process)
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for name, value in prefs:
                f.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        env = dict(os.environ, DISPLAY=self.xvfb.display, MOZ_CRASHREPORTER_DISABLE="1", NO_AT_BRIDGE="1")
        env.pop("WAYLAND_DISPLAY", None)
        process = subprocess.Popen([firefox, "--no-remote", "--profile", self.profile, "--remote-debugging-port=0",
                                    "--width", "1200", "--height", "800", "about:blank"],
                                   stdout=self.log, stderr=self.log, env=env, start_new_session=True)
        self.processes.append(process)
        deadline = time.time() + 90
        address = None
        while address is None:
            if process.poll() is not None:
                self.cannot_start("exit status %s" % process.poll())
            if time.time() > deadline:
                self.cannot_start("no WebDriver BiDi address after 90 s")
            with open(self.log.name, errors="replace") as f:
                for line in f:
                    if "WebDriver BiDi listening on " in line:
                        address = line.split("listening on ")[1].strip()
            time.sleep(0.1)
        self.socket = websocket.create_connection(address + "/session", timeout=300, suppress_origin=True)
        self.next_id = 0
        self.call("session.new", capabilities={})
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
        if device:
            self.device(*device)

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if message.get("type") == "error":
                    fail("%s: %s: %s" % (method, message.get("error"), message.get("message")))
                return message.get("result", {})

    def evaluate(self, expression):
        result = self.call("script.evaluate", expression=_as_json(expression), awaitPromise=True,
                           target={"context": self.context})
        if result.get("type") == "exception":
            fail("page script failed: %s" % result.get("exceptionDetails", {}).get("text"))
        value = result.get("result", {})
        return json.loads(value["value"]) if value.get("type") == "string" else None

    def navigate(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="none")

    def device(self, width, height, scale=1, touch=False):
        self.call("browsingContext.setViewport", context=self.context,
                  viewport={"width": width, "height": height}, devicePixelRatio=scale)

    def key(self, key, code, key_code, text=""):
        self.call("input.performActions", context=self.context, actions=_key_actions(key))

    def tap(self, x, y):
        self.call("input.performActions", context=self.context, actions=_pointer_actions("touch", x, y))
        self.call("input.releaseActions", context=self.context)

    def click(self, x, y):
        self.call("input.performActions", context=self.context, actions=_pointer_actions("mouse", x, y))
        self.call("input.releaseActions", context=self.context)

    def screenshot(self):
        return base64.b64decode(self.call("browsingContext.captureScreenshot", context=self.context)["data"])


_AGAIN = object()


class WebKit(_Engine):
    """WebKitGTK's MiniBrowser on a private Xvfb through WebKitWebDriver. Its device scale is
    GTK's (GDK_SCALE), so it is given at the start."""

    name = "webkit"

    def __init__(self, args=(), env=(), device=None):
        driver = shutil.which("WebKitWebDriver")
        if driver is None or not os.access(MINIBROWSER, os.X_OK):
            skip("no WebKitWebDriver with its MiniBrowser (Debian package webkit2gtk-driver)")
        super().__init__()
        self.xvfb = Xvfb(self.log)
        self.processes.append(self.xvfb.process)
        scale = device[2] if device else 1
        environment = dict(os.environ, DISPLAY=self.xvfb.display, GDK_SCALE=str(int(scale)),
                           HOME=self.profile, XDG_CACHE_HOME=self.profile, XDG_DATA_HOME=self.profile,
                           NO_AT_BRIDGE="1")  # no accessibility bus of its own
        environment.pop("WAYLAND_DISPLAY", None)
        environment.update(env)
        port = _free_port()
        process = subprocess.Popen([driver, "--port=%d" % port, "--host=127.0.0.1"], stdout=self.log,
                                   stderr=self.log, env=environment, start_new_session=True)
        self.processes.append(process)
        self.base = "http://127.0.0.1:%d" % port
        deadline = time.time() + 60
        while True:
            if process.poll() is not None:
                self.cannot_start("WebKitWebDriver exit status %s" % process.poll())
            try:
                urllib.request.urlopen(self.base + "/status", timeout=5)
                break
            except OSError:
                if time.time() > deadline:
                    self.cannot_start("WebKitWebDriver did not answer in 60 s")
                time.sleep(0.1)
        # Its accelerated 2D canvas (Skia on Mesa's llvmpipe here) corrupts the web process's heap
        # under the gdi page now and then (a third of the runs of ?hold=1000 died; none of 7 without).
        options = {"binary": MINIBROWSER, "args": ["--automation", "--enable-2d-canvas-acceleration=false"] + list(args)}
        answer = self.request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": options}}}, starting=True)
        self.session = "/session/" + answer["sessionId"]
        if device:
            self.device(*device)

    def request(self, method, path, body=None, starting=False, retry=False):
        data = json.dumps(body if body is not None else {}).encode() if method == "POST" else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=600) as response:
                return json.load(response)["value"]
        except urllib.error.HTTPError as error:
            text = error.read().decode(errors="replace")
            if starting:
                self.cannot_start(text)
            if "page crash" in text:
                raise BrowserCrashed("%s: %s" % (self.name, _tail(self.log.name, 3)))
            if retry and "Could not parse script result" in text:
                print("(WebKitWebDriver: %s; asking again)" % text.strip())
                return _AGAIN
            fail("WebDriver %s %s %.80s: %s (browser's output: %s)"
                 % (method, path, json.dumps(body), text, _tail(self.log.name)))

    def evaluate(self, expression):
        body = {"script": "return " + _as_json(expression) + ";", "args": []}
        # WebKitWebDriver now and then answers "Could not parse script result" for a plain
        # string (seen under load): asked again, it answers.
        for attempt in range(3):
            value = self.request("POST", self.session + "/execute/sync", body, retry=attempt < 2)
            if value is not _AGAIN:
                return json.loads(value) if isinstance(value, str) else None

    def navigate(self, url):
        # Classic WebDriver waits for the load; a page that never loads is the caller's timeout.
        self.request("POST", self.session + "/url", {"url": url})

    def _sizes(self):
        return self.evaluate("[window.outerWidth, window.outerHeight, window.innerWidth, window.innerHeight]")

    def _sized(self, width, height, before, seconds=20):
        """The page's outer and inner sizes once it has seen the window at the outer size it was given:
        the outer size, and the inside changed too where the outer one did (the page learns the inside
        later, and the resize reaches it after the request returns: seconds later on a busy machine).
        As they are at the end where that never comes."""
        deadline = time.time() + seconds
        while True:
            sizes = self._sizes()
            if not sizes or not before or time.time() > deadline:
                return sizes
            if sizes[0:2] == [width, height] and (before[0:2] == [width, height] or sizes[2:] != before[2:]):
                return sizes
            time.sleep(0.05)

    def device(self, width, height, scale=1, touch=False):
        # The window's inside is the page's viewport: set the outer size so that it comes out right.
        before = self._sizes()
        given = self.request("POST", self.session + "/window/rect", {"width": width, "height": height})
        sizes = self._sized(given["width"], given["height"], before)
        if sizes and sizes[2:] != [width, height]:
            chrome = [sizes[0] - sizes[2], sizes[1] - sizes[3]]  # MiniBrowser's toolbar
            outer = [width + chrome[0], height + chrome[1]]
            given = self.request("POST", self.session + "/window/rect", {"width": outer[0], "height": outer[1]})
            sizes = self._sized(given["width"], given["height"], sizes)
        # MiniBrowser's window has a smallest size (its toolbar's): a page may get more.
        self.viewport = tuple(sizes[2:]) if sizes else None

    def key(self, key, code, key_code, text=""):
        self.request("POST", self.session + "/actions", {"actions": _key_actions(key)})

    def tap(self, x, y):
        self.request("POST", self.session + "/actions", {"actions": _pointer_actions("touch", x, y)})

    def click(self, x, y):
        self.request("POST", self.session + "/actions", {"actions": _pointer_actions("mouse", x, y)})

    def screenshot(self):
        return base64.b64decode(self.request("GET", self.session + "/screenshot"))

    def close(self):
        if getattr(self, "session", None):
            try:
                self.request("DELETE", self.session)
            except BaseException:
                pass
            self.session = None
        super().close()


def start(engine, device=None, no_webgl=False, no_wasm=False):
    """A browser of that engine on about:blank; a phone's screen or a window of that size with
    device; WebGL or WebAssembly switched off, as a user or a blocklist switches them off."""
    if engine == "chromium":
        return Browser(["--disable-webgl"] if no_webgl else [], device=device, no_wasm=no_wasm)
    if engine == "firefox":
        prefs = ([("webgl.disabled", True)] if no_webgl else []) + \
                ([("javascript.options.wasm", False)] if no_wasm else [])
        return Firefox(prefs, device=device)
    if engine == "webkit":
        return WebKit(["--enable-webgl=false"] if no_webgl else [],
                      {"JSC_useWasm": "false"} if no_wasm else {}, device=device)
    fail("unknown engine %r (one of %s)" % (engine, ", ".join(ENGINES)))


def png_rgb(path):
    """An 8-bit PNG's pixels as RGB bytes (through ImageMagick), with its width and height."""
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True, text=True)
    width, height = (int(v) for v in size.stdout.split())
    rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    return rgb, width, height
