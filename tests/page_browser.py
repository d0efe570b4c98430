"""What the page's browser tests share: headless Chromium, opening the page, typing
a line, and reading the drawing and the log back.

Each test file runs as

    test_file.py --site DIR --screenshots DIR --terminal PROGRAM [ARGUMENT...]

where --terminal names the terminal program list_playground (with its runner, if
it needs one). Every process that a test starts is killed with its process group
when the test is done with it, also on a failure or a timeout.
"""
import argparse
import contextlib
import functools
import http.server
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

ARGUMENTS = None
DRIVER = None
TERMINAL_SECONDS = 60  # for a run of the terminal program, which takes a second
OUTPUT_LIMIT = 1 << 20  # bytes that it may write
RELEASE = " memory is free for node with data "
DESKTOP = (1280, 1000)
PHONE = (390, 844)


def start_browser():
    global DRIVER
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                     "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + tempfile.mkdtemp(prefix="page-test-chromium-")):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    # chromedriver leads a process group of its own, with the browser in it.
    service = Service("/usr/bin/chromedriver", popen_kw={"start_new_session": True})
    DRIVER = webdriver.Chrome(service=service, options=options)


def kill_group(pid):
    try:
        os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def stop_browser():
    try:
        DRIVER.quit()
    finally:
        kill_group(DRIVER.service.process.pid)


def run_terminal(arguments=(), input=b""):
    """What the terminal program prints, standard output and error together, for
    `input` on standard input. It is killed, with its process group, after
    TERMINAL_SECONDS, and cannot write more than OUTPUT_LIMIT bytes."""
    with tempfile.TemporaryFile() as output:
        process = subprocess.Popen(
            ARGUMENTS.terminal + list(arguments), stdin=subprocess.PIPE, stdout=output,
            stderr=subprocess.STDOUT, start_new_session=True,
            preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE,
                                                  (OUTPUT_LIMIT, OUTPUT_LIMIT)))
        try:
            try:
                process.stdin.write(input)
            except BrokenPipeError:  # it did not read it all
                pass
            process.stdin.close()
            process.wait(timeout=TERMINAL_SECONDS)
        finally:
            kill_group(process.pid)
            process.wait()
        output.seek(0)
        return output.read(OUTPUT_LIMIT)


def page_url(fragment=""):
    return "file://" + os.path.join(os.path.abspath(ARGUMENTS.site), "index.html") + fragment


def open_page(size=DESKTOP, url=None, speed="Instant", fragment=""):
    """Opens the page, waits until it is ready and has drawn its list, and
    chooses the speed at which steps play (None: the page's own choice).
    Returns when the first drawing was made, in ms from the start of loading."""
    DRIVER.set_window_size(*size)
    DRIVER.get("about:blank")
    DRIVER.get(url or page_url(fragment))
    WebDriverWait(DRIVER, 60).until(
        lambda driver: driver.execute_script("return document.body.dataset.ready === 'true'"))
    if speed is not None:
        # Chosen without moving the focus, which the page puts on the command line.
        DRIVER.execute_script("""
            const speed = document.getElementById('speed');
            speed.value = [...speed.options].find((option) => option.text === arguments[0]).value;
            speed.dispatchEvent(new Event('change'));""", speed)
    wait_settled()
    return DRIVER.execute_script(
        "return performance.getEntriesByName('first-draw')[0].startTime")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


@contextlib.contextmanager
def served_site():
    """Serves the site over HTTP on a free port of this machine; yields its origin."""
    handler = functools.partial(QuietHandler, directory=ARGUMENTS.site)
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
        thread = threading.Thread(target=server.serve_forever)
        thread.start()
        try:
            yield "http://127.0.0.1:%d" % server.server_address[1]
        finally:
            server.shutdown()
            thread.join()


def wait_settled(timeout=60):
    """Waits until no step plays and no line waits to run."""
    WebDriverWait(DRIVER, timeout).until(
        lambda driver: driver.execute_script("return !document.body.dataset.busy"))


def command_line():
    return DRIVER.find_element(By.ID, "command")


def type_line(text, settle=True):
    command_line().send_keys(text + Keys.ENTER)
    if settle:
        wait_settled()


def button(text):
    """The button that reads `text`."""
    return DRIVER.find_element(By.XPATH, "//button[normalize-space()='%s']" % text)


def offered(name):
    """Whether the player's button says it can be used now."""
    control = button(name)
    return control.is_enabled() and control.get_attribute("aria-disabled") != "true"


def drawing():
    """What the drawing shows, read from the SVG."""
    return DRIVER.execute_script("""
        const svg = document.getElementById('list-drawing');
        // A node's key is 'p' and its position.
        const target = (element) => element.dataset.target.replace(/^p/, '');
        const texts = (selector) => [...svg.querySelectorAll(selector)].map((e) => e.textContent);
        const tail = svg.querySelector('.tail-label');
        // Which box the tail arrow's tip is under, by where things are drawn:
        // the lowest of those above the tip and across it.
        const tip = tail.querySelector('.handle-arrow').getBBox();
        const boxes = [...svg.querySelectorAll('.node:not(.ghost), .more, .null')].map((e) => e.getBBox());
        let under = -1;
        boxes.forEach((b, index) => {
            if (tip.x >= b.x && tip.x <= b.x + b.width && b.y < tip.y &&
                (under < 0 || b.y > boxes[under].y)) under = index;
        });
        return {
            values: texts('.node:not(.ghost) .value'),
            more: texts('.more text'),
            head: target(svg.querySelector('.head-label')),
            tail: target(tail),
            tail_under: under,
            stale: tail.classList.contains('stale'),
            tail_text: texts('.tail-label text'),
            label: document.getElementById(svg.getAttribute('aria-labelledby')).textContent,
        };""")


def log_lines():
    return DRIVER.execute_script("""
        return [...document.querySelectorAll('#log .line')].map((e) => ({
            text: e.textContent, kind: e.className.replace('line line-', ''),
            outcome: e.dataset.outcome || null}));""")


class Downloads:
    """A folder that headless Chromium saves downloads in."""

    def __init__(self, test):
        self.folder = tempfile.mkdtemp(prefix="page-downloads-")
        test.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        DRIVER.execute_cdp_cmd("Page.setDownloadBehavior",
                                       {"behavior": "allow", "downloadPath": self.folder})

    def take(self, name, timeout=30):
        """The file's bytes, once it has downloaded."""
        path = os.path.join(self.folder, name)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(path) and not any(
                    entry.endswith(".crdownload") for entry in os.listdir(self.folder)):
                with open(path, "rb") as file:
                    return file.read()
            time.sleep(0.1)
        raise AssertionError("%s was not downloaded; the folder has %s"
                             % (name, os.listdir(self.folder)))


class PageTestCase(unittest.TestCase):
    def tearDown(self):
        problems = [entry["message"] for entry in DRIVER.get_log("browser")
                    if entry["level"] in ("SEVERE", "WARNING")]
        self.assertEqual(problems, [], "the browser's console reports problems")


def status_text():
    return DRIVER.find_element(By.ID, "status").text


def fake_clipboard(refuse=False):
    """Gives the open page a clipboard of its own: it keeps what the page writes
    in window.copiedLink (null until then), or, with `refuse`, refuses it as a
    browser may."""
    DRIVER.execute_script("""
        const refuse = arguments[0];
        window.copiedLink = null;
        Object.defineProperty(navigator, 'clipboard', {configurable: true, value: {
            writeText: (text) => {
                if (refuse) return Promise.reject(new DOMException('refused', 'NotAllowedError'));
                window.copiedLink = text;
                return Promise.resolve();
            }}});""", refuse)


def copied_link():
    """What the page has written to the clipboard that fake_clipboard() gave
    it, or None."""
    return DRIVER.execute_script("return window.copiedLink")


def main():
    global ARGUMENTS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--screenshots", required=True)
    parser.add_argument("--terminal", nargs="+", required=True)
    ARGUMENTS, rest = parser.parse_known_args()
    os.makedirs(ARGUMENTS.screenshots, exist_ok=True)
    start_browser()
    try:
        program = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False)
    finally:
        stop_browser()
    sys.exit(not program.result.wasSuccessful())


