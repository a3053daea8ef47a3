"""The wallboard's page boundary as a hostile client sees it: each case and what it gets."""

import base64
import json
import os
import socket
import sqlite3
import struct
import unittest

import wallboard_fixture as fx


class Feed:
    """A bare WebSocket client, so a test can say exactly what it sends."""

    def __init__(self, centre, cookie=None, origin=None, path="/ws"):
        port = int(centre.host.rsplit(":", 1)[1])
        self.sock = centre.tls.wrap_socket(socket.create_connection(("127.0.0.1", port), timeout=5))
        key = base64.b64encode(os.urandom(16)).decode()
        head = (f"GET {path} HTTP/1.1\r\nHost: {centre.host}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n"
                f"Origin: {origin or 'https://' + centre.host}\r\n")
        if cookie:
            head += f"Cookie: mvwb={cookie}\r\n"
        self.sock.sendall((head + "\r\n").encode())
        self.buf = b""
        while b"\r\n\r\n" not in self.buf:
            chunk = self.sock.recv(4096)
            if not chunk:
                break
            self.buf += chunk
        line = self.buf.split(b"\r\n", 1)[0].decode()
        self.status = int(line.split()[1]) if line.startswith("HTTP/1.1") else 0
        self.buf = self.buf.split(b"\r\n\r\n", 1)[1] if b"\r\n\r\n" in self.buf else b""

    def _need(self, n):
        while len(self.buf) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError
            self.buf += chunk
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def frame(self):
        """(opcode, payload) of the next frame from the centre."""
        b0, b1 = self._need(2)
        n = b1 & 0x7F
        if n == 126:
            n = struct.unpack(">H", self._need(2))[0]
        elif n == 127:
            n = struct.unpack(">Q", self._need(8))[0]
        return b0 & 0x0F, self._need(n)

    def message(self):
        while True:
            op, payload = self.frame()
            if op in (1, 2):
                return json.loads(payload.decode())
            if op == 8:
                return {"closed": struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else 0}

    def send(self, text):
        data = text.encode()
        mask = os.urandom(4)
        self.sock.sendall(bytes([0x81, 0x80 | len(data)]) + mask + bytes(d ^ mask[i % 4] for i, d in enumerate(data)))

    def close(self):
        self.sock.close()

    @staticmethod
    def status_of(*args, **kwargs):
        f = Feed(*args, **kwargs)
        f.close()
        return f.status


class WallboardBoundary(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.centre = fx.Centre(agents=300)
        db = sqlite3.connect(os.path.join(cls.centre.dir.name, "program", "monvista-sim.db"))
        role = lambda r: str(db.execute("SELECT MIN(STAFFNO) FROM T_PM_STAFFROLE WHERE ROLEID = ?", (r,)).fetchone()[0])
        cls.agent_no, cls.team_lead = role(1), role(2)
        db.close()
        status, _, cls.cookie, _ = cls.centre.sign_in("1000")
        assert status == 200
        cls.csrf = cls.me(cls.cookie)["csrf"]

    @classmethod
    def tearDownClass(cls):
        report = cls.centre.stop()
        assert not report, "the centre's sanitizer report:\n" + report

    @classmethod
    def me(cls, cookie):
        status, _, body = cls.centre.request("GET", "/api/me", cookie=cookie)
        return json.loads(body) if status == 200 else None

    def test_a_no_session_gets_only_the_sign_in_page(self):
        c = self.centre
        for path, cookie, want in [("/", None, 200), ("/board.js", None, 401), ("/api/me", None, 401),
                                   ("/api/plan/101", None, 401), ("/api/me", "forged-token", 401),
                                   ("/api/me", self.cookie + "x", 401), ("/board.js", self.cookie, 200),
                                   ("/../CMakeLists.txt", self.cookie, 404), ("/api/plan/9999", self.cookie, 404)]:
            status, headers, body = c.request("GET", path, cookie=cookie, origin=False)
            self.assertEqual(status, want, (path, cookie))
        status, headers, body = c.request("GET", "/", origin=False)
        self.assertIn(b"signin-form", body)
        self.assertNotIn(b"board.js", body)
        self.assertIn("default-src 'self'", headers["Content-Security-Policy"])
        status, _, _ = c.request("PUT", "/api/settings", {"green": 1, "amber": 1}, cookie=self.cookie)
        self.assertEqual(status, 405)

    def test_b_sign_in_refusals(self):
        for work_no, password, code in [("1000", "wrong-Zq9x", "wrong"), ("4242", None, "wrong"), ("abc", None, "wrong"),
                                        (self.agent_no, None, "wrong"), ("", "", "wrong")]:
            # An agent's number gets the answer a wrong password gets: no telling who has an account.
            status, answer, cookie, set_cookie = self.centre.sign_in(work_no, password, patient=True)
            self.assertEqual((status, answer.get("code")), (403, code), work_no)
            self.assertIsNone(cookie)
        with open(os.path.join(self.centre.dir.name, "program", "log", "monvista-centre.log"), "rb") as f:
            log = f.read()
        self.assertIn(b"refused", log)
        self.assertNotIn(b"wrong-Zq9x", log, "no password in the log")
        self.assertNotIn(self.centre.password.encode(), log)
        status, _, cookie, set_cookie = self.centre.sign_in(self.team_lead, patient=True)
        self.assertEqual(status, 200)
        for flag in ("HttpOnly", "Secure", "SameSite=Strict"):
            self.assertIn(flag, set_cookie)
        # A team lead sees the sites of his own centre, no other.
        sites = self.me(cookie)["sites"]
        every = self.me(self.cookie)["sites"]
        self.assertTrue(0 < len(sites) < len(every), (sites, every))
        other = next(s for s in every if s not in sites)
        self.assertEqual(self.centre.request("GET", f"/api/plan/{other}", cookie=cookie)[0], 404)
        self.assertEqual(self.centre.request("GET", f"/api/plan/{sites[0]}", cookie=cookie)[0], 200)
        feed = Feed(self.centre, cookie)
        self.assertEqual(feed.status, 101)
        key = feed.message()
        self.assertEqual(sorted(s["id"] for s in key["sites"]), sorted(sites))
        self.assertTrue(all(a[2] in sites for a in key["agents"]))
        feed.close()

    def test_c_no_state_change_by_get_and_no_cross_site_post(self):
        c = self.centre
        self.assertEqual(c.request("GET", "/api/signout", cookie=self.cookie)[0], 404)
        self.assertEqual(c.request("GET", "/api/settings?green=1&amber=1", cookie=self.cookie)[0], 404)
        self.assertIsNotNone(self.me(self.cookie), "still signed in")
        good = {"X-Wallboard-CSRF": self.csrf}
        for headers, origin, body, want in [
            ({"Origin": "https://evil.example", **good}, True, {"green": 1, "amber": 1}, 403),
            (good, False, {"green": 1, "amber": 1}, 403),                      # no Origin at all
            ({"Content-Type": "text/plain", **good}, True, b'{"green":1,"amber":1}', 415),  # a plain form
            ({}, True, {"green": 1, "amber": 1}, 403),                          # no page token
            ({"X-Wallboard-CSRF": "guess"}, True, {"green": 1, "amber": 1}, 403),
            (good, True, {"green": 1, "amber": 50}, 400),                       # amber above green
        ]:
            status, _, _ = c.request("POST", "/api/settings", body, headers=headers, cookie=self.cookie,
                                     origin=origin)
            self.assertEqual(status, want, headers)
        self.assertEqual(self.me(self.cookie)["settings"], {"green": 80, "amber": 60}, "nothing changed")
        status, _, _ = c.request("POST", "/api/signin", {"workNo": "1000", "password": c.password},
                                 headers={"Origin": "https://evil.example"})
        self.assertEqual(status, 403, "no sign-in from another site's page")
        status, _, _ = c.request("POST", "/api/settings", {"green": 90, "amber": 70}, headers=good,
                                 cookie=self.cookie)
        self.assertEqual(status, 200)

    def test_d_large_requests(self):
        c = self.centre
        status, _, _ = c.request("POST", "/api/signin", b"{" + b" " * 20000 + b"}")
        self.assertEqual(status, 413)
        with self.assertRaises(OSError):  # far too large: the connection is cut while it sends
            c.request("POST", "/api/signin", b"x" * (8 << 20))
        self.assertEqual(c.request("GET", "/", origin=False)[0], 200, "the centre still serves")

    def test_e_feeds(self):
        c = self.centre
        self.assertEqual(Feed.status_of(c), 401, "no session")
        self.assertEqual(Feed.status_of(c, "forged"), 401)
        self.assertEqual(Feed.status_of(c, self.cookie, origin="https://evil.example"), 403)
        self.assertEqual(Feed.status_of(c, self.cookie, path="/other"), 404)
        feeds = [Feed(c, self.cookie) for _ in range(8)]
        self.assertEqual([f.status for f in feeds], [101] * 8)
        self.assertEqual(Feed.status_of(c, self.cookie), 429, "a ninth page of the same session")
        first = feeds[0].message()
        self.assertEqual(first["t"], "key")
        step = feeds[0].message()
        self.assertEqual((step["t"], step["seq"]), ("step", first["seq"] + 1))
        # A page has nothing to say: a flood of messages closes it.
        for i in range(40):
            try:
                feeds[1].send("x" * 100)
            except OSError:
                break
        closed = None
        while closed is None:
            try:
                m = feeds[1].message()
            except socket.timeout:
                self.fail("the flooding page was not closed")
            except (EOFError, OSError):
                closed = "cut"
                break
            closed = m.get("closed")
        self.assertIn(closed, (1008, "cut"))
        self.assertEqual(feeds[0].message()["t"], "step", "the other pages go on")
        for f in feeds:
            f.close()

    def test_f_expired_session(self):
        c = self.centre
        _, _, cookie, _ = c.sign_in("1000", patient=True)
        csrf = self.me(cookie)["csrf"]
        feed = Feed(c, cookie)
        self.assertEqual(feed.status, 101)
        self.assertEqual(feed.message()["t"], "key")
        status, headers, _ = c.request("POST", "/api/signout", {}, headers={"X-Wallboard-CSRF": csrf}, cookie=cookie)
        self.assertEqual(status, 200)
        self.assertIn("Max-Age=0", headers["Set-Cookie"])
        while "closed" not in (m := feed.message()):
            pass
        self.assertEqual(m["closed"], 1000, "its open page is closed with it")
        self.assertIsNone(self.me(cookie))
        self.assertEqual(Feed.status_of(c, cookie), 401)

    def test_z_throttle(self):
        # Runs last: the failures of this address block it for every worker for a while.
        answers = []
        for _ in range(8):
            status, answer, _, _ = self.centre.sign_in("1000", "still-wrong")
            answers.append(status)
            if status == 429:
                break
        self.assertEqual(answers[-1], 429, answers)
        status, answer, cookie, _ = self.centre.sign_in("1000")
        self.assertEqual(status, 429, "even the right password waits")
        self.assertIsNone(cookie)
        self.assertGreaterEqual(answer["retryAfter"], 1)


if __name__ == "__main__":
    argv = fx.parse_args()
    unittest.main(argv=argv, verbosity=2)
