#!/usr/bin/python3
"""The mission page in a real headless browser (Chromium through Selenium) against a server of
the test's own on a loopback port: values arrive live, bands turn red, a frame posted while the
page's stream is cut appears after it reconnects, charts show the posted range, and whatever a
station sends shows as text. Usage: page_test.py NIMBRA_SERVER"""

import datetime
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

SERVER = sys.argv.pop(1) if len(sys.argv) > 1 else "nimbra-server"
WAIT = 2  # seconds the page has to show what was posted


def beacon(seed, count_low=0):
    frame = bytearray((seed + i) % 256 for i in range(38))
    frame[5] = count_low
    return bytes(frame)


class Proxy:
    """A TCP relay between the browser and the server whose connections can be cut."""

    def __init__(self, port):
        self.target = port
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(64)
        self.port = self.listener.getsockname()[1]
        self.cut_now = False
        self.open = []
        self.lock = threading.Lock()
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            if self.cut_now:
                client.close()
                continue
            upstream = socket.create_connection(("127.0.0.1", self.target))
            with self.lock:
                self.open += [client, upstream]
            threading.Thread(target=self.pipe, args=(client, upstream), daemon=True).start()
            threading.Thread(target=self.pipe, args=(upstream, client), daemon=True).start()

    @staticmethod
    def pipe(a, b):
        try:
            while True:
                data = a.recv(65536)
                if not data:
                    break
                b.sendall(data)
        except OSError:
            pass
        for s in (a, b):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        a.close()

    def cut(self, on):
        self.cut_now = on
        if on:
            with self.lock:
                for s in self.open:
                    try:
                        s.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass
                self.open = []


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        limits = os.path.join(cls.dir.name, "limits.csv")
        with open(limits, "w") as f:
            f.write("# Beacon Count red above 60000\n0;;;50000;60000\n")
        cls.server = subprocess.Popen(
            [SERVER, "--archive", os.path.join(cls.dir.name, "archive.sqlite"),
             "--listen", "127.0.0.1:0", "--limits", limits],
            stderr=subprocess.PIPE, text=True)
        line = cls.server.stderr.readline()
        match = re.search(r"127\.0\.0\.1:(\d+)/", line)
        if not match:
            cls.server.kill()
            raise RuntimeError("the server did not start: " + line)
        cls.port = int(match.group(1))
        threading.Thread(target=lambda: cls.server.stderr.read(), daemon=True).start()
        cls.proxy = Proxy(cls.port)
        options = webdriver.ChromeOptions()
        for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--no-first-run", "--disable-background-networking",
                     "--window-size=1200,1600"):
            options.add_argument(flag)
        cls.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        cls.seconds = 0

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.proxy.listener.close()
        cls.server.terminate()
        cls.server.wait(timeout=30)
        cls.dir.cleanup()

    def post(self, frame, source="DL1ABC", when=None):
        if when is None:
            PageTest.seconds += 1
            when = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(
                minutes=5, seconds=-PageTest.seconds)
        form = urllib.parse.urlencode({
            "noradID": "99999", "source": source, "frame": frame.hex(),
            "timestamp": when.strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3] + "Z",
            "locator": "longLat", "longitude": "8.95564E", "latitude": "49.73145N"})
        request = urllib.request.Request("http://127.0.0.1:%d/api/telemetry/" % self.port,
                                         data=form.encode(), method="POST")
        with urllib.request.urlopen(request) as reply:
            self.assertEqual(reply.status, 201)

    def open_page(self):
        self.proxy.cut(False)
        self.driver.get("http://127.0.0.1:%d/" % self.proxy.port)
        WebDriverWait(self.driver, 10).until(
            lambda d: d.find_element(By.ID, "live").text == "live")

    def cell(self, caption):
        return self.driver.find_element(By.CSS_SELECTOR, '[data-parameter="%s"]' % caption)

    def test_posted_values_appear_and_red_turns_red(self):
        self.open_page()
        self.post(beacon(0x10, 0x22))
        WebDriverWait(self.driver, WAIT).until(
            lambda d: self.cell("Solar 0 Volt").text not in ("", "–"))
        count = self.cell("Beacon Count")
        self.assertRegex(count.text, r"^\d+$")
        self.assertEqual(count.get_attribute("data-band"), "green")
        self.post(beacon(0xF0, 0x22))  # Beacon Count above 60000
        WebDriverWait(self.driver, WAIT).until(
            lambda d: self.cell("Beacon Count").get_attribute("data-band") == "red")
        band = self.driver.find_element(By.ID, "band-0").text
        self.assertIn("red", band)  # readable without colour
        self.post(beacon(0x10, 0x23))
        WebDriverWait(self.driver, WAIT).until(
            lambda d: self.cell("Beacon Count").get_attribute("data-band") == "green")

    def test_a_frame_posted_while_the_stream_is_cut_appears_after_it_reconnects(self):
        self.open_page()
        self.post(beacon(0x20, 0x01))
        WebDriverWait(self.driver, WAIT).until(
            lambda d: self.cell("Solar 0 Volt").get_attribute("data-band") != "")
        before = self.cell("Solar 0 Volt").text
        self.proxy.cut(True)
        WebDriverWait(self.driver, 10).until(
            lambda d: d.find_element(By.ID, "live").text != "live")
        self.post(beacon(0x40, 0x02))
        self.proxy.cut(False)
        WebDriverWait(self.driver, 10).until(lambda d: self.cell("Solar 0 Volt").text != before)

    def test_a_chart_shows_the_posted_range(self):
        start = datetime.datetime(2026, 11, 1, 10, 0, tzinfo=datetime.timezone.utc)
        for i in range(30):
            self.post(beacon(i), when=start + datetime.timedelta(seconds=10 * i))
        self.open_page()
        d = self.driver
        d.find_element(By.CSS_SELECTOR, '#chart-parameter option[value="1"]').click()
        for field, value in (("chart-from", "2026-11-01T09:59:00"), ("chart-to", "2026-11-01T10:10:00")):
            d.execute_script("document.getElementById(arguments[0]).value = arguments[1]", field, value)
        d.find_element(By.CSS_SELECTOR, '#chart-form button[type="submit"]').click()
        WebDriverWait(d, WAIT).until(
            lambda d: d.find_element(By.ID, "chart").get_attribute("data-points") == "30")
        self.assertTrue(d.find_elements(By.CSS_SELECTOR, "#chart canvas"))
        self.assertIn("Solar 0 Volt", d.find_element(By.ID, "chart-note").text)

    def test_what_a_station_sends_shows_as_text(self):
        self.open_page()
        name = "<script>alert(1)</script><img src=x onerror=alert(2)>"
        self.post(beacon(0x55), source=name)
        WebDriverWait(self.driver, WAIT).until(
            lambda d: name in d.find_element(By.ID, "station-rows").text)
        with self.assertRaises(NoAlertPresentException):
            self.driver.switch_to.alert.text
        self.assertFalse(self.driver.find_elements(By.CSS_SELECTOR, "#stations img, #passes img"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
