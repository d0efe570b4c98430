"""The page offline, in headless Chromium: served over HTTP, it registers its
service worker, which keeps the site's files, so that once loaded it opens and
runs with the server gone and the network off; a new site's worker replaces
the old cache; opened as a file, it registers nothing. Run as page_browser.py
says.
"""
import contextlib
import functools
import http.server
import os
import re
import shutil
import tempfile
import threading

import page_browser as browser
from page_browser import By, PageTestCase, WebDriverWait, drawing, open_page, type_line

# Counts the calls of navigator.serviceWorker.register, from each document's
# first moment on.
COUNT_REGISTERS = """
    window.registerCalls = 0;
    if (navigator.serviceWorker) {
        const register = navigator.serviceWorker.register.bind(navigator.serviceWorker);
        navigator.serviceWorker.register = (...args) => {
            window.registerCalls += 1;
            return register(...args);
        };
    }"""


@contextlib.contextmanager
def serving(folder):
    """Serves the folder over HTTP on a free port of this machine (an origin of
    its own, so a service worker of its own); yields its origin and a function
    that stops the server."""
    handler = functools.partial(browser.QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever)
    thread.start()
    stopped = []

    def stop():
        if not stopped:
            server.shutdown()
            server.server_close()
            thread.join()
            stopped.append(True)

    try:
        yield "http://127.0.0.1:%d" % server.server_address[1], stop
    finally:
        stop()


def wait_controlled():
    """Waits until a service worker controls the page."""
    browser.DRIVER.set_script_timeout(60)
    browser.DRIVER.execute_async_script("""
        const done = arguments[0];
        navigator.serviceWorker.ready.then(() => {
            if (navigator.serviceWorker.controller) done();
            else navigator.serviceWorker.addEventListener('controllerchange', () => done());
        });""")


def cache_names():
    return browser.DRIVER.execute_async_script("caches.keys().then(arguments[0])")


def worker_of(folder):
    """The version and the files that the site's service worker keeps."""
    with open(os.path.join(folder, "service_worker.js"), encoding="utf-8") as file:
        text = file.read()
    version = re.search(r"const siteVersion = '([^']*)';", text).group(1)
    files = re.search(r"const siteFiles = '([^']*)'\.split", text).group(1).split(",")
    return version, files


def network(offline):
    browser.DRIVER.execute_cdp_cmd("Network.enable", {})
    browser.DRIVER.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": offline, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})


class Offline(PageTestCase):
    @classmethod
    def setUpClass(cls):
        cls.counter = browser.DRIVER.execute_cdp_cmd(
            "Page.addScriptToEvaluateOnNewDocument", {"source": COUNT_REGISTERS})["identifier"]

    @classmethod
    def tearDownClass(cls):
        browser.DRIVER.execute_cdp_cmd(
            "Page.removeScriptToEvaluateOnNewDocument", {"identifier": cls.counter})

    def site_copy(self):
        folder = tempfile.mkdtemp(prefix="page-offline-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        site = os.path.join(folder, "site")
        shutil.copytree(browser.ARGUMENTS.site, site)
        return site

    def go_offline(self, stop):
        stop()
        network(True)
        self.addCleanup(network, False)

    def test_the_worker_keeps_every_other_file_of_the_site(self):
        version, files = worker_of(browser.ARGUMENTS.site)
        self.assertRegex(version, r"^[0-9a-f]{16}$")
        self.assertEqual(sorted(files), sorted(
            name for name in os.listdir(browser.ARGUMENTS.site) if name != "service_worker.js"))

    def test_once_loaded_the_page_opens_and_runs_offline(self):
        # The page's address, the folder's, and a link with a query and a script.
        cases = [("/index.html", "head 1", ["1"]),
                 ("/", "head 1", ["1"]),
                 ("/index.html?from=offline#script=head%202", "head 1", ["1", "2"])]
        version, _ = worker_of(browser.ARGUMENTS.site)
        for address, line, values in cases:
            with self.subTest(address=address), serving(browser.ARGUMENTS.site) as (origin, stop):
                open_page(url=origin + "/index.html")
                self.assertEqual(browser.DRIVER.execute_script("return window.registerCalls"), 1)
                wait_controlled()
                self.assertEqual(cache_names(), ["linked-list-site-" + version])
                self.go_offline(stop)
                open_page(url=origin + address)
                WebDriverWait(browser.DRIVER, 60).until(lambda driver: driver.execute_script(
                    "return document.getElementById('share').getAttribute('aria-busy') !== 'true'"))
                browser.wait_settled()
                self.assertTrue(browser.DRIVER.execute_script(
                    "return navigator.serviceWorker.controller !== null"))
                type_line(line)
                self.assertEqual(drawing()["values"], values)
                network(False)
        browser.DRIVER.save_screenshot(os.path.join(browser.ARGUMENTS.screenshots,
                                                    "page-offline.png"))

    def test_a_new_site_replaces_the_old_cache(self):
        site = self.site_copy()
        old_version, _ = worker_of(site)
        with serving(site) as (origin, _):
            open_page(url=origin + "/index.html")
            wait_controlled()
            self.assertEqual(cache_names(), ["linked-list-site-" + old_version])
            # A new build: another page, and so another version in the worker.
            new_version = "0123456789abcdef"
            page = os.path.join(site, "index.html")
            with open(page, encoding="utf-8") as file:
                text = file.read().replace("</body>", '<p id="new-site" hidden></p>\n</body>')
            with open(page, "w", encoding="utf-8") as file:
                file.write(text)
            worker = os.path.join(site, "service_worker.js")
            with open(worker, encoding="utf-8") as file:
                text = file.read().replace(old_version, new_version)
            with open(worker, "w", encoding="utf-8") as file:
                file.write(text)
            # The first load after it is the old site's, from the cache; its
            # worker is updated meanwhile, and takes over.
            open_page(url=origin + "/index.html")
            browser.DRIVER.execute_async_script("""
                const done = arguments[0];
                navigator.serviceWorker.getRegistration().then((registration) =>
                    registration.update()).then(() => done());""")
            browser.wait_settled()
            WebDriverWait(browser.DRIVER, 60).until(
                lambda driver: cache_names() == ["linked-list-site-" + new_version])
            open_page(url=origin + "/index.html")
            self.assertEqual(len(browser.DRIVER.find_elements(By.ID, "new-site")), 1)

    def test_opened_as_a_file_the_page_registers_nothing(self):
        open_page()
        browser.DRIVER.execute_async_script("requestAnimationFrame(() => setTimeout(arguments[0]))")
        self.assertEqual(browser.DRIVER.execute_script("return window.registerCalls"), 0)
        type_line("head 1")
        self.assertEqual(drawing()["values"], ["1"])


if __name__ == "__main__":
    browser.main()
