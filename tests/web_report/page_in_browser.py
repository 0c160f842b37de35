#!/usr/bin/env python3
"""Opens a page in headless Chromium through the DevTools protocol and tells
what a reader would meet, as one JSON document on standard output.

Usage: page_in_browser.py CHROMIUM PAGE.html OUT_DIR WIDTH [WIDTH ...]

For each viewport width (the page loaded afresh each time, as on a phone
below 600 px): the document's width, each figure's rendered size and place,
the table boxes, the headings, and a screenshot of the whole page
(OUT_DIR/shot-WIDTH.png). Then the page printed to OUT_DIR/page.pdf. Over
all of it: every request the page made, every console message and every
uncaught error. Only the standard library: a small WebSocket client speaks
the protocol.
"""
import base64
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--hide-scrollbars", "--remote-debugging-port=0"]

MEASURE = """(() => {
  const box = e => { const r = e.getBoundingClientRect();
    return {x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height}; };
  return JSON.stringify({
    viewport: innerWidth,
    document_width: document.documentElement.scrollWidth,
    body_width: document.body.scrollWidth,
    height: document.documentElement.scrollHeight,
    figures: [...document.querySelectorAll('figure')].map(f =>
      Object.assign({id: f.id, title: (f.querySelector('svg > title') || {}).textContent || ''},
                    box(f.querySelector('svg')))),
    tables: [...document.querySelectorAll('.table-box')].map(b =>
      ({width: b.clientWidth, scroll_width: b.scrollWidth, right: box(b).x + box(b).width})),
    headings: [...document.querySelectorAll('h1, h2, h3')].map(h => h.tagName.toLowerCase()),
    title: box(document.querySelector('h1')),
  });
})()"""


class WebSocket:
    def __init__(self, url):
        rest = url[len("ws://"):]
        host_port, path = rest.split("/", 1)
        host, port = host_port.split(":")
        self.sock = socket.create_connection((host, int(port)))
        key = base64.b64encode(os.urandom(16)).decode()
        request = (f"GET /{path} HTTP/1.1\r\nHost: {host_port}\r\nUpgrade: websocket\r\n"
                   f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(request.encode())
        response = b""
        while b"\r\n\r\n" not in response:
            response += self.sock.recv(1)
        if b" 101 " not in response.split(b"\r\n")[0]:
            raise RuntimeError("no WebSocket: " + response.decode(errors="replace"))

    def send(self, text):
        data = text.encode()
        header = bytearray([0x81])
        if len(data) < 126:
            header.append(0x80 | len(data))
        elif len(data) < 65536:
            header.append(0x80 | 126)
            header += struct.pack(">H", len(data))
        else:
            header.append(0x80 | 127)
            header += struct.pack(">Q", len(data))
        mask = os.urandom(4)
        self.sock.sendall(bytes(header) + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _exactly(self, count):
        chunks = []
        while count:
            chunk = self.sock.recv(min(count, 1 << 20))
            if not chunk:
                raise RuntimeError("the browser closed the connection")
            chunks.append(chunk)
            count -= len(chunk)
        return b"".join(chunks)

    def receive(self):
        message = b""
        while True:
            first, second = self._exactly(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._exactly(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._exactly(8))[0]
            payload = self._exactly(length)
            if first & 0x0F in (0x1, 0x0):
                message += payload
                if first & 0x80:
                    return message.decode()


class Browser:
    def __init__(self, chromium):
        self.profile = tempfile.mkdtemp(prefix="tarvona-browser-")
        self.process = subprocess.Popen([chromium, *FLAGS, f"--user-data-dir={self.profile}", "about:blank"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        for _ in range(300):
            if os.path.exists(port_file) and open(port_file).read().count("\n") >= 1:
                break
            time.sleep(0.1)
        port = open(port_file).read().split("\n")[0]
        for _ in range(100):
            targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
            pages = [t for t in targets if t["type"] == "page"]
            if pages:
                break
            time.sleep(0.1)
        self.ws = WebSocket(pages[0]["webSocketDebuggerUrl"])
        self.next_id = 0
        self.events = []

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.receive())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]
            self.events.append(message)

    def wait_for(self, event):
        while True:
            for k, message in enumerate(self.events):
                if message.get("method") == event:
                    del self.events[k]
                    return message
            self.events.append(json.loads(self.ws.receive()))

    def close(self):
        self.process.terminate()
        self.process.wait()
        subprocess.run(["rm", "-rf", self.profile])


def main(chromium, page, out_dir, *widths):
    url = "file://" + os.path.abspath(page)
    browser = Browser(chromium)
    report = {"views": {}, "requests": [], "console": [], "errors": []}
    try:
        for domain in ("Page", "Runtime", "Log", "Network"):
            browser.call(domain + ".enable")
        for width in widths:
            width = int(width)
            browser.call("Emulation.setDeviceMetricsOverride", width=width, height=900, deviceScaleFactor=1,
                         mobile=width < 600)
            browser.call("Page.navigate", url=url)
            browser.wait_for("Page.loadEventFired")
            view = json.loads(browser.call("Runtime.evaluate", expression=MEASURE, returnByValue=True)
                              ["result"]["value"])
            shot = browser.call("Page.captureScreenshot", format="png", captureBeyondViewport=True,
                                clip={"x": 0, "y": 0, "width": width, "height": view["height"], "scale": 1})
            with open(os.path.join(out_dir, f"shot-{width}.png"), "wb") as f:
                f.write(base64.b64decode(shot["data"]))
            report["views"][str(width)] = view
        browser.call("Emulation.clearDeviceMetricsOverride")
        pdf = browser.call("Page.printToPDF", printBackground=True, preferCSSPageSize=True,
                           displayHeaderFooter=False)
        with open(os.path.join(out_dir, "page.pdf"), "wb") as f:
            f.write(base64.b64decode(pdf["data"]))
        for message in browser.events:
            method, params = message.get("method"), message.get("params", {})
            if method == "Network.requestWillBeSent":
                report["requests"].append(params["request"]["url"])
            elif method == "Runtime.consoleAPICalled":
                report["console"].append(params["type"] + ": " +
                                         " ".join(str(a.get("value", "")) for a in params["args"]))
            elif method == "Log.entryAdded":
                report["console"].append(params["entry"]["level"] + ": " + params["entry"]["text"])
            elif method == "Runtime.exceptionThrown":
                report["errors"].append(params["exceptionDetails"].get("text", "exception"))
    finally:
        browser.close()
    json.dump(report, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main(*sys.argv[1:])
