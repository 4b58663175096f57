#!/usr/bin/env python3
"""The sharing's "done when" run: 1,000 frames shared through a flaky loopback SiDS server.

The server is down for the first 20 s (nothing listens), then answers 500 to one request in
ten, 429 with Retry-After once and 400 to one frame; nimbra-cli is killed (SIGKILL) twice
while it sends and started again with --share-flush. At the end every frame but the rejected
one must have arrived, each within the retry ceiling (180 s) of the server coming back, and no
frame more than once but those in flight at a kill.

Usage: bench/share_flaky.py BUILD_DIR   (e.g. build/dev)
"""
import http.server
import os
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

CEILING = 180.0
FRAMES = 1000
DOWN = 20.0


def kiss(frame: bytes) -> bytes:
    return b"\xc0" + frame.replace(b"\xdb", b"\xdb\xdd").replace(b"\xc0", b"\xdb\xdc") + b"\xc0"


def capture(path: str) -> list:
    frames, out = [], bytearray()
    t0 = 1797109445000
    for i in range(FRAMES):
        frame = b"NB" + struct.pack(">I", i) + bytes(32)
        frames.append(frame.hex().upper())
        out += kiss(b"\x09" + struct.pack(">Q", t0 + 1000 * i)) + kiss(b"\x00" + frame)
    with open(path, "wb") as f:
        f.write(out)
    return frames


class State:
    lock = threading.Lock()
    requests = 0
    arrivals = {}  # frame hex -> [times]
    up_at = None
    limited = False


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, code, body=b"", headers=()):
        self.send_response(code)
        for h in headers:
            self.send_header(*h)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        fields = urllib.parse.parse_qs(body.decode())
        frame = fields["frame"][0]
        with State.lock:
            State.requests += 1
            n = State.requests
            if n % 10 == 0:
                return self.answer(500, b"busy")
            if n == 55 and not State.limited:
                State.limited = True
                return self.answer(429, b"", [("Retry-After", "3")])
            if frame == REJECTED:
                State.arrivals.setdefault(frame, []).append(time.monotonic())
                return self.answer(400, b"frame rejected")
            State.arrivals.setdefault(frame, []).append(time.monotonic())
        self.answer(201)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/dev"
    cli = os.path.abspath(os.path.join(build, "bin", "nimbra-cli"))
    work = tempfile.mkdtemp(prefix="nimbra_flaky_")
    cap = os.path.join(work, "pass.kss")
    frames = capture(cap)
    global REJECTED
    REJECTED = frames[500]
    port_server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    port = port_server.server_address[1]
    port_server.server_close()  # nothing listens for the first 20 s
    url = f"http://127.0.0.1:{port}/api/telemetry/"
    db = os.path.join(work, "db.sqlite")
    start = time.monotonic()

    def serve():
        time.sleep(DOWN)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        State.up_at = time.monotonic()
        server.serve_forever()

    threading.Thread(target=serve, daemon=True).start()
    args = [cli, "--archive", db, "--station", "DL1ABC-JN49fr", "--norad", "99999",
            "--share", url, "--quiet", cap]
    kills = 0
    proc = subprocess.Popen(args, cwd=work)
    # Killed twice while it sends: once a fifth and once half of the frames have arrived.
    for share in (0.2, 0.5):
        while len(State.arrivals) < FRAMES * share:
            time.sleep(0.01)
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        kills += 1
        proc = subprocess.Popen([cli, "--archive", db, "--share-flush", "--quiet"], cwd=work)
    code = proc.wait()
    end = time.monotonic()
    arrived = set(State.arrivals)
    missing = [f for f in frames if f not in arrived]
    duplicates = sum(len(v) - 1 for v in State.arrivals.values())
    latest = max(max(v) for v in State.arrivals.values()) - State.up_at
    status = subprocess.run([cli, "--archive", db, "--share-status"], capture_output=True,
                            text=True).stdout
    print(f"frames {FRAMES}, requests {State.requests}, arrived {len(arrived)} distinct "
          f"(rejected one included), missing {len(missing)}, duplicates {duplicates} "
          f"after {kills} kills, last exit status {code}")
    print(f"server down {DOWN:.0f} s; last frame arrived {latest:.1f} s after it came up; "
          f"whole run {end - start:.1f} s")
    print(status, end="")
    ok = not missing and duplicates <= kills and code == 0 and latest <= CEILING
    print("OK" if ok else "FAILED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
