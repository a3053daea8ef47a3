"""The wallboard page in headless Chromium: sign-in, the live figures, a state forced from a
desktop, CSV, languages, kiosk rotation, the stale banner, and screenshots for review."""

import csv
import glob
import io
import os
import sqlite3
import sys
import time
import unittest

import wallboard_fixture as fx
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

# Everything the page shows at one moment, read in one go so a redraw cannot fall in between.
SNAPSHOT_JS = """
const tiles = {};
for (const t of document.querySelectorAll('.tile'))
  tiles[t.id.slice(5)] = Number(t.querySelector('.count').textContent);
const rows = [...document.querySelectorAll('#agents tbody tr')].map(r => [...r.cells].map(c => c.textContent));
const seats = [...document.querySelectorAll('#seatmap circle.seat')].map(c => Number(c.dataset.status));
return {tiles, rows, seats, site: document.getElementById('site').value,
        stale: !document.getElementById('stale').hidden};
"""


class WallboardPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.alarm = {"空闲": 30, "通话": 60}
        cls.centre = fx.Centre(agents=300, alarm=cls.alarm)
        cls.downloads = os.path.join(cls.centre.dir.name, "downloads")
        os.makedirs(cls.downloads)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for arg in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--window-size=1920,1080",
                    "--disable-gpu", "--lang=zh-CN"):
            options.add_argument(arg)
        options.set_capability("acceptInsecureCerts", True)  # the centre's self-signed certificate
        options.add_experimental_option("prefs", {"download.default_directory": cls.downloads,
                                                  "download.prompt_for_download": False})
        cls.browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        cls.browser.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": cls.downloads})
        db = sqlite3.connect(os.path.join(cls.centre.dir.name, "program", "monvista-sim.db"))
        cls.agent_no = str(db.execute("SELECT MIN(STAFFNO) FROM T_PM_STAFFROLE WHERE ROLEID = 1").fetchone()[0])
        db.close()

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        report = cls.centre.stop()
        assert not report, "the centre's sanitizer report:\n" + report

    def open(self, query=""):
        self.browser.get(self.centre.url + query)

    def sign_in(self, work_no, password):
        b = self.browser
        WebDriverWait(b, 10).until(lambda d: d.find_elements(By.ID, "signin-form"))
        b.find_element(By.ID, "workNo").clear()
        b.find_element(By.ID, "workNo").send_keys(work_no)
        b.find_element(By.ID, "password").clear()
        b.find_element(By.ID, "password").send_keys(password)
        b.find_element(By.ID, "signin-button").click()

    def wait_board(self):
        WebDriverWait(self.browser, 10).until(
            lambda d: d.execute_script("return document.querySelectorAll('#agents tbody tr').length > 0"))

    def snapshot(self):
        return self.browser.execute_script(SNAPSHOT_JS)

    def shot(self, name, width, height):
        self.browser.set_window_size(width, height)
        time.sleep(0.3)  # the layout settles on the new size
        path = os.path.join(fx.ARGS.out, name)
        self.browser.save_screenshot(path)
        self.assertGreater(os.path.getsize(path), 10000)
        return path

    def test_1_sign_in_refused(self):
        self.open()
        for work_no, password, expected in [("1000", "wrong", "工号或密码错误"),
                                            (self.agent_no, self.centre.password, "工号或密码错误")]:
            self.sign_in(work_no, password)
            WebDriverWait(self.browser, 5).until(
                lambda d: expected in d.find_element(By.ID, "signin-error").text)
            self.assertEqual(self.browser.get_cookies(), [], "no session for a refused sign-in")
            self.assertFalse(self.browser.find_elements(By.ID, "tiles"))
            time.sleep(2)  # past the pause the centre's throttle puts after a failure

    def test_2_tiles_add_up(self):
        self.open()
        self.sign_in("1000", self.centre.password)
        self.wait_board()
        cookie = self.browser.get_cookie("mvwb")
        self.assertTrue(cookie["httpOnly"] and cookie["secure"] and cookie["sameSite"] == "Strict")
        s = self.snapshot()
        self.assertNotEqual(s["site"], "", "a site is chosen")
        parts = ["idle", "talking", "wrapUp", "busy", "resting", "studying", "notReady"]
        self.assertEqual(sum(s["tiles"][p] for p in parts), s["tiles"]["signedIn"])
        self.assertEqual(s["tiles"]["signedIn"], len(s["rows"]), "one table row per signed-in agent")
        self.assertEqual(s["tiles"]["signedIn"], sum(1 for st in s["seats"] if st != 0),
                         "the seat map shows the same agents signed in")
        self.assertGreater(s["tiles"]["signedIn"], 10)
        self.shot("wallboard-1920x1080.png", 1920, 1080)
        self.shot("wallboard-1280x720.png", 1280, 720)
        self.browser.set_window_size(1920, 1080)

    def test_3_forced_state_shows_within_two_seconds(self):
        s = self.snapshot()
        # An agent the seat map shows idle, forced busy from a desktop over the centre's link.
        idle = [r for r in s["rows"] if r[2] == "空闲"]
        self.assertTrue(idle, s["rows"])
        agent = idle[0][1]
        done, output = self.centre.desk("force-busy", agent)
        self.assertTrue(done, output)
        forced = time.monotonic()
        WebDriverWait(self.browser, 2, poll_frequency=0.05).until(lambda d: d.execute_script(
            "const r = document.querySelector(`#agents tr[data-work-no='${arguments[0]}']`);"
            "return r && r.cells[2].textContent === '示忙';", agent))
        print(f"forced state on the page after {time.monotonic() - forced:.2f} s", file=sys.stderr)

    def test_3b_long_status_highlighted_by_the_alarm_thresholds(self):
        rows = self.browser.execute_script("""draw();
            return [...document.querySelectorAll('#agents tbody tr')]
              .map(r => [r.cells[2].textContent, r.cells[3].textContent, r.classList.contains('long')]);""")
        seen = set()
        for status, clock, long in rows:
            parts = [int(p) for p in clock.split(":")]
            secs = parts[-1] + 60 * parts[-2] + (3600 * parts[-3] if len(parts) == 3 else 0)
            limit = self.alarm.get(status, 240)  # a status the file leaves out reads as 240 s
            self.assertEqual(long, secs > limit, (status, clock))
            seen.add(long)
        self.assertEqual(seen, {True, False}, "some rows over their threshold and some under")

    def test_4_csv_matches_tables(self):
        for f in glob.glob(os.path.join(self.downloads, "*")):
            os.remove(f)
        tables = self.browser.execute_script("""
            draw();
            document.getElementById('export-agents').click();
            document.getElementById('export-queues').click();
            const read = (id) => [...document.querySelectorAll(`#${id} tr`)].map(r => [...r.cells].map(c => c.textContent));
            return {agents: read('agents'), queues: read('queues')};""")
        for name in ("agents", "queues"):
            path = os.path.join(self.downloads, name + ".csv")
            WebDriverWait(self.browser, 5).until(lambda d: os.path.exists(path))
            with open(path, "rb") as f:
                raw = f.read()
            self.assertTrue(raw.startswith(b"\xef\xbb\xbf"), "UTF-8 with BOM")
            rows = list(csv.reader(io.StringIO(raw[3:].decode("utf-8"), newline="")))
            table = tables[name]
            self.assertEqual(len(rows), len(table), name)
            self.assertEqual(rows[0], table[0], "the same header")
            if name == "agents":
                self.assertEqual(rows[1:], table[1:])
            else:  # the queue table shows the service level with a % sign and the wait as a clock
                self.assertEqual([r[0] for r in rows], [t[0] for t in table])
                for r, t in zip(rows[1:], table[1:]):
                    self.assertEqual(r[1], t[1])
                    self.assertEqual([r[3], r[4], r[5]], [t[3], t[4], t[5]])
                    self.assertEqual(r[6] + "%" if r[6] else "—", t[6])

    def test_5_sort_filter_and_thresholds(self):
        b = self.browser
        b.find_element(By.CSS_SELECTOR, "#agents th[data-key='workNo']").click()
        nos = [int(r[1]) for r in self.snapshot()["rows"]]
        self.assertEqual(nos, sorted(nos))
        b.find_element(By.CSS_SELECTOR, "#agents th[data-key='workNo']").click()
        nos = [int(r[1]) for r in self.snapshot()["rows"]]
        self.assertEqual(nos, sorted(nos, reverse=True))
        b.find_element(By.ID, "filter").send_keys("空闲")
        rows = self.snapshot()["rows"]
        self.assertTrue(rows and all(r[2] == "空闲" for r in rows))
        b.find_element(By.ID, "filter").clear()
        b.execute_script("document.getElementById('filter').dispatchEvent(new Event('input'))")
        # Thresholds are kept for this supervisor across a reload.
        for field, value in (("green", "97"), ("amber", "93")):
            b.find_element(By.ID, field).clear()
            b.find_element(By.ID, field).send_keys(value)
        b.find_element(By.ID, "save-thresholds").click()
        WebDriverWait(b, 5).until(lambda d: d.find_element(By.ID, "thresholds-note").text == "已保存")
        self.open()
        self.wait_board()
        WebDriverWait(b, 5).until(lambda d: d.find_element(By.ID, "green").get_attribute("value") == "97")
        self.assertEqual(b.find_element(By.ID, "amber").get_attribute("value"), "93")
        levels = b.execute_script("""return [...document.querySelectorAll('#queues tbody td.sl')]
            .map(c => [c.textContent, c.className]);""")
        for text, cls in levels:
            if text != "—":
                pct = float(text.rstrip("%"))
                want = "sl-green" if pct >= 97 else "sl-amber" if pct >= 93 else "sl-red"
                self.assertIn(want, cls, text)

    def test_6_language_switch(self):
        b = self.browser
        self.assertEqual(b.find_element(By.CSS_SELECTOR, "#tile-idle .label").text, "空闲")
        b.find_element(By.ID, "lang-en").click()
        self.assertEqual(b.find_element(By.CSS_SELECTOR, "#tile-idle .label").text, "Idle")
        self.assertEqual(b.find_element(By.CSS_SELECTOR, "#agents th[data-key='status']").text.strip(), "Status")
        self.open()  # the choice is kept
        self.wait_board()
        self.assertEqual(b.find_element(By.CSS_SELECTOR, "#tile-idle .label").text, "Idle")
        self.assertTrue(any(r[2] in ("Idle", "Talking", "Busy", "Wrap-up", "Resting", "Studying",
                                     "Adjusting", "Reserved", "Occupied", "Answering")
                            for r in self.snapshot()["rows"]))
        b.find_element(By.ID, "lang-zh").click()
        self.assertEqual(b.find_element(By.CSS_SELECTOR, "#tile-idle .label").text, "空闲")

    def test_7_kiosk_rotates_through_the_sites(self):
        b = self.browser
        self.open("?kiosk=1&every=3")
        self.wait_board()
        self.assertIn("kiosk", b.find_element(By.TAG_NAME, "body").get_attribute("class"))
        self.assertFalse(b.find_element(By.ID, "signout").is_displayed(), "nothing to click in kiosk mode")
        seen = [self.snapshot()["site"]]
        deadline = time.monotonic() + 12
        while len(seen) < 3 and time.monotonic() < deadline:
            site = self.snapshot()["site"]
            if site != seen[-1]:
                seen.append(site)
            time.sleep(0.2)
        self.assertEqual(len(set(seen)), 3, seen)
        s = self.snapshot()
        self.assertEqual(s["tiles"]["signedIn"], len(s["rows"]), "the tiles follow the rotation")
        self.shot("wallboard-kiosk-1920x1080.png", 1920, 1080)

    def test_8_stale_banner_while_the_centre_is_stopped(self):
        self.open()
        self.wait_board()
        self.assertFalse(self.snapshot()["stale"])
        self.centre.pause()
        try:
            stopped = time.monotonic()
            WebDriverWait(self.browser, 6, poll_frequency=0.1).until(lambda d: self.snapshot()["stale"])
            self.assertGreater(time.monotonic() - stopped, 2.5, "not before 3 s of silence")
            self.shot("wallboard-stale-1280x720.png", 1280, 720)
        finally:
            self.centre.resume()
        WebDriverWait(self.browser, 10, poll_frequency=0.1).until(lambda d: not self.snapshot()["stale"])
        self.assertEqual(self.centre.proc.poll(), None)


if __name__ == "__main__":
    argv = fx.parse_args()
    unittest.main(argv=argv, verbosity=2)
