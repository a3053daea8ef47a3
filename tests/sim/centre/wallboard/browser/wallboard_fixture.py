"""Starts one monvista-centre with its wallboard for a test file, on free ports in a fresh folder."""

import argparse
import json
import os
import secrets
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
from http.cookies import SimpleCookie

ARGS = None


def parse_args():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--centre", required=True)
    p.add_argument("--desk", required=True)
    p.add_argument("--out", required=True)
    ARGS, rest = p.parse_known_args()
    os.makedirs(ARGS.out, exist_ok=True)
    return [sys.argv[0]] + rest


class Centre:
    def __init__(self, agents=300, alarm=None):
        self.dir = tempfile.TemporaryDirectory(prefix="wallboard-")
        if alarm:  # the seat map's alarm thresholds, as the desktop's alarm dialog writes them
            os.makedirs(os.path.join(self.dir.name, "program", "CFG"))
            lines = ["[DefaultValue]"] + [f"{name}={secs}" for name, secs in alarm.items()]
            with open(os.path.join(self.dir.name, "program", "CFG", "StatusAlarm.cfg"), "wb") as f:
                f.write(("\r\n".join(lines) + "\r\n").encode("gbk"))
        self.password = "pw-" + secrets.token_hex(6)
        env = dict(os.environ, MONVISTA_CENTRE_DEMO_PASSWORD=self.password, QT_QPA_PLATFORM="offscreen")
        # What the centre says on stderr is kept, so a sanitizer's report fails the test.
        self.errors_path = os.path.join(self.dir.name, "centre-stderr.txt")
        self.errors = open(self.errors_path, "w")
        self.proc = subprocess.Popen(
            [ARGS.centre, "--program-dir", os.path.join(self.dir.name, "program"), "--agents", str(agents),
             "--listen", "127.0.0.1:0", "--web", "127.0.0.1:0", "--breaks-per-agent-hour", "0"],
            stdout=subprocess.PIPE, stderr=self.errors, text=True, env=env)
        self.url = None
        self.link_port = None
        deadline = time.monotonic() + 60
        while self.url is None:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("the centre ended: " + open(self.errors_path).read())
            if line.startswith("listening on "):
                self.link_port = int(line.rsplit(":", 1)[1])
            if line.startswith("wallboard on "):
                self.url = line.split()[-1]
            if time.monotonic() > deadline:
                raise RuntimeError("the centre did not start")
        self.host = self.url.split("//", 1)[1].rstrip("/")
        self.tls = ssl.create_default_context()
        self.tls.check_hostname = False
        self.tls.verify_mode = ssl.CERT_NONE  # the centre's own self-signed certificate

    def stop(self):
        """Stops the centre; returns any sanitizer report it wrote."""
        if self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGCONT)
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
        self.errors.close()
        with open(self.errors_path) as f:
            errors = f.read()
        self.dir.cleanup()
        return errors if "Sanitizer" in errors or "runtime error" in errors else ""

    def pause(self):
        os.kill(self.proc.pid, signal.SIGSTOP)

    def resume(self):
        os.kill(self.proc.pid, signal.SIGCONT)

    def request(self, method, path, body=None, headers=None, cookie=None, origin=True):
        """One HTTPS request; returns (status, headers, body bytes)."""
        h = {"Content-Type": "application/json"}
        if origin:
            h["Origin"] = "https://" + self.host
        if cookie:
            h["Cookie"] = "mvwb=" + cookie
        h.update(headers or {})
        data = body if isinstance(body, (bytes, type(None))) else json.dumps(body).encode()
        req = urllib.request.Request(self.url.rstrip("/") + path, data=data, method=method, headers=h)
        try:
            with urllib.request.urlopen(req, context=self.tls, timeout=10) as r:
                return r.status, r.headers, r.read()
        except urllib.error.HTTPError as e:
            return e.code, e.headers, e.read()

    def sign_in(self, work_no="1000", password=None, patient=False):
        """patient: a try the centre's throttle holds back (429) is made again once its pause is over."""
        for _ in range(10):
            status, headers, body = self.request(
                "POST", "/api/signin", {"workNo": work_no, "password": password or self.password})
            if status != 429 or not patient:
                break
            time.sleep(float(json.loads(body).get("retryAfter", 1)))
        cookie = None
        if headers.get("Set-Cookie"):
            c = SimpleCookie()
            c.load(headers["Set-Cookie"])
            cookie = c["mvwb"].value if "mvwb" in c else None
        return status, json.loads(body), cookie, headers.get("Set-Cookie", "")

    def desk(self, operation, agent, work_no="1000"):
        """Forces an agent's state from a desktop signed in over the centre's link."""
        r = subprocess.run([ARGS.desk, "127.0.0.1", str(self.link_port), work_no, self.password, operation,
                            str(agent), os.path.join(self.dir.name, "desk-pins.txt")], capture_output=True, text=True, timeout=30,
                           env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        return r.returncode == 0, r.stdout + r.stderr
