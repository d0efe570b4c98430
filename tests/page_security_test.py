"""The page under its Content-Security-Policy: it works with nothing refused,
what the policy forbids is refused in the page, and its markup needs nothing
that the policy forbids. Run as page_browser.py says.
"""
import html.parser
import os

import page_browser as browser
from page_browser import PageTestCase, log_lines, open_page, type_line
from selenium.webdriver.support.ui import WebDriverWait

POLICY = ("default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
          "img-src 'self' data:; connect-src 'none'; base-uri 'none'; form-action 'none'")

# Each document records the policy's violations from its first moment on: a
# script that the browser itself puts in, which the policy does not govern.
RECORD_VIOLATIONS = """
    window.policyViolations = [];
    document.addEventListener('securitypolicyviolation', (event) => {
        window.policyViolations.push({directive: event.effectiveDirective,
                                      blocked: event.blockedURI, sample: event.sample});
    });"""


def violations():
    return browser.DRIVER.execute_script("return window.policyViolations")


class PolicyTestCase(PageTestCase):
    @classmethod
    def setUpClass(cls):
        cls.recorder = browser.DRIVER.execute_cdp_cmd(
            "Page.addScriptToEvaluateOnNewDocument", {"source": RECORD_VIOLATIONS})["identifier"]

    @classmethod
    def tearDownClass(cls):
        browser.DRIVER.execute_cdp_cmd(
            "Page.removeScriptToEvaluateOnNewDocument", {"identifier": cls.recorder})


class PageUnderItsPolicy(PolicyTestCase):
    def test_the_page_runs_lines_with_nothing_refused(self):
        open_page()
        self.assertEqual(browser.DRIVER.execute_script(
            "return document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]').content"),
            POLICY)
        for line in ("head 10", "tail 22", "at 5 2", "display", "trace on", "delete 1", "demo"):
            type_line(line)
        self.assertIn("> demo", [line["text"] for line in log_lines()])
        self.assertEqual(violations(), [])
        # The markup that the script made calls no handler of its own either.
        self.assertEqual(browser.DRIVER.execute_script("""
            return [...document.querySelectorAll('*')].flatMap((element) =>
                [...element.attributes].filter((a) => a.name.startsWith('on'))
                    .map((a) => element.tagName + ' ' + a.name));"""), [])


class WhatThePolicyRefuses(PolicyTestCase):
    # What is put into the page, how to tell that it took effect, and the
    # directive that refuses it.
    CASES = [
        ("an inline script",
         """const script = document.createElement('script');
            script.textContent = 'window.forbiddenRan = true;';
            document.body.appendChild(script);""",
         "return window.forbiddenRan === true", "script-src-elem"),
        ("an inline event handler",
         """const button = document.createElement('button');
            button.setAttribute('onclick', 'window.forbiddenRan = true;');
            document.body.appendChild(button);
            button.click();""",
         "return window.forbiddenRan === true", "script-src-attr"),
        ("a style element",
         """const style = document.createElement('style');
            style.textContent = 'body { outline: 7px solid rgb(1, 2, 3); }';
            document.head.appendChild(style);""",
         "return getComputedStyle(document.body).outlineWidth === '7px'", "style-src-elem"),
        ("a style attribute in markup",
         """document.body.insertAdjacentHTML('beforeend',
                '<p id="forbidden" style="outline: 7px solid rgb(1, 2, 3)">styled</p>');""",
         "return getComputedStyle(document.getElementById('forbidden')).outlineWidth === '7px'",
         "style-src-attr"),
        ("a script from elsewhere",
         """const script = document.createElement('script');
            script.src = 'data:text/javascript,window.forbiddenRan=true';
            document.body.appendChild(script);""",
         "return window.forbiddenRan === true", "script-src-elem"),
    ]

    def test_each_is_refused_and_reported(self):
        for name, inject, took_effect, directive in self.CASES:
            with self.subTest(name):
                open_page()
                browser.DRIVER.execute_script(inject)
                WebDriverWait(browser.DRIVER, 10).until(lambda driver: violations())
                self.assertFalse(browser.DRIVER.execute_script(took_effect))
                self.assertEqual([violation["directive"] for violation in violations()],
                                 [directive])
                # The console says so too; reading the log empties it, so
                # that tearDown sees no problem left of these.
                messages = [entry["message"] for entry in browser.DRIVER.get_log("browser")]
                self.assertTrue(any("Content Security Policy" in message for message in messages),
                                messages)


class MarkupScan(html.parser.HTMLParser):
    """Collects what in the markup the policy would refuse."""

    def __init__(self):
        super().__init__()
        self.refused = []
        self.in_script = False

    def handle_starttag(self, tag, attributes):
        for name, value in attributes:
            if name.startswith("on") or name == "style":
                self.refused.append("%s %s=%r" % (tag, name, value))
        if tag == "style":
            self.refused.append("a <style> element")
        if tag == "script" and "src" not in dict(attributes):
            self.refused.append("a <script> without src")
        self.in_script = tag == "script"

    def handle_endtag(self, tag):
        self.in_script = False

    def handle_data(self, data):
        if self.in_script and data.strip():
            self.refused.append("inline script text %r" % data.strip()[:40])


class SiteMarkup(PageTestCase):
    def test_index_html_has_no_inline_script_handler_or_style(self):
        scan = MarkupScan()
        with open(os.path.join(browser.ARGUMENTS.site, "index.html"), encoding="utf-8") as page:
            scan.feed(page.read())
        self.assertEqual(scan.refused, [])


if __name__ == "__main__":
    browser.main()
