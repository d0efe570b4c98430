"""The page checked by axe-core against WCAG 2.1 A and AA and axe's best
practices, at desktop and phone width, in each state that shows other
controls: after a few commands, a step paused while it plays, a past command
chosen in the timeline, a question asked before a line runs, and a lesson
at its end with its tally, in the page and in the embed view. Any
violation fails. Run as page_browser.py says, with AXE_SCRIPT naming
axe.min.js (the build installs it from tests/axe).
"""
import os
import urllib.parse

import page_browser as browser
from page_browser import (DESKTOP, PHONE, By, Keys, PageTestCase, Select, WebDriverWait,
                          button, open_page, type_line, wait_settled)

AXE_TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "best-practice"]
SIZES = {"desktop": DESKTOP, "phone": PHONE}


def run_lines(*lines):
    for line in lines:
        type_line(line)


def enter_normal_state(size):
    open_page(size)
    run_lines("head 10", "tail 22", "at 5 2", "display", "frobnicate")


def enter_stepping_state(size):
    """A step paused in mid-play, at the slow speed."""
    open_page(size)
    run_lines("head 4", "head 3", "head 2", "head 1")
    Select(browser.DRIVER.find_element(By.ID, "speed")).select_by_visible_text("Slow")
    type_line("at 5 3", settle=False)
    pause = button("Pause")
    WebDriverWait(browser.DRIVER, 10).until(
        lambda driver: pause.is_enabled() and pause.get_attribute("aria-disabled") != "true")
    pause.click()
    button("Step forward").click()


def enter_timeline_state(size):
    """A past command chosen in the timeline, with its slider."""
    open_page(size)
    run_lines("head 10", "tail 22", "at 5 2", "delete 1")
    timeline_range = browser.DRIVER.find_element(By.CSS_SELECTOR, "#timeline input[type=range]")
    timeline_range.send_keys(Keys.HOME)
    wait_settled()


def enter_ask_me_first_state(size):
    """"Ask me first" on, and its question asked before `head 4` runs."""
    open_page(size)
    run_lines("head 10", "tail 22")
    browser.DRIVER.execute_script("""
        const toggle = [...document.querySelectorAll('#quiz input[type=checkbox]')].find(
            (input) => [...input.labels].some((l) => l.textContent.includes('Ask me first')));
        toggle.click();""")
    type_line("head 4", settle=False)
    WebDriverWait(browser.DRIVER, 10).until(
        lambda driver: driver.find_elements(By.CSS_SELECTOR, "#quiz fieldset"))


# A lesson of two steps whose challenge is solved: its words, its step
# controls, the challenge's line and the tally are all shown.
LESSON = "# A lesson\nhead 1\n# challenge: reach 2 1 within 0 links\n# Your turn.\n"


def enter_lesson_state(size, query=""):
    open_page(size, url=browser.page_url(
        query + "#lesson=" + urllib.parse.quote(LESSON, safe="")))
    for _ in range(2):
        button("Next").click()
        wait_settled()
    if not query:  # the embed view has no command line
        type_line("head 2")


def enter_embed_state(size):
    enter_lesson_state(size, "?embed")


def axe_violations():
    """Runs axe-core in the page and returns its violations."""
    driver = browser.DRIVER
    if not driver.execute_script("return typeof window.axe === 'object'"):
        # WebDriver's scripts are not the page's, so its policy does not refuse this one.
        with open(os.environ["AXE_SCRIPT"], encoding="utf-8") as axe:
            driver.execute_script(axe.read())
    driver.set_script_timeout(120)
    # Without preloading: axe would fetch the style sheets, which the page's
    # policy refuses (connect-src 'none'), for one experimental rule that the
    # tags leave out anyway.
    return driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        axe.run(document, {runOnly: {type: 'tag', values: arguments[0]}, preload: false})
            .then((results) => done(results.violations.map((violation) => ({
                id: violation.id, impact: violation.impact, help: violation.help,
                targets: violation.nodes.map((node) => node.target.join(' '))}))),
                  (error) => done([{id: 'axe failed', impact: null, help: String(error),
                                    targets: []}]));""", AXE_TAGS)


def describe(violations):
    return "\n".join("%s (%s): %s\n    %s" % (violation["id"], violation["impact"], violation["help"],
                                           "\n    ".join(violation["targets"]))
                     for violation in violations)


class Accessibility(PageTestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(os.environ.get("AXE_SCRIPT", "")):
            raise RuntimeError("AXE_SCRIPT must name axe.min.js, as the build installs it")

    def check_state(self, name, enter):
        for size_name, size in SIZES.items():
            with self.subTest(size=size_name):
                enter(size)
                browser.DRIVER.save_screenshot(os.path.join(
                    browser.ARGUMENTS.screenshots, "accessibility-%s-%s.png" % (name, size_name)))
                violations = axe_violations()
                self.assertEqual(violations, [], "axe finds in the %s state at %s width:\n%s"
                                 % (name, size_name, describe(violations)))

    def test_a_fault_is_found(self):
        open_page()
        browser.DRIVER.execute_script("""
            const button = document.createElement('button');
            button.id = 'nameless';
            document.querySelector('main').appendChild(button);""")
        self.assertIn({"id": "button-name", "targets": ["#nameless"]},
                      [{"id": violation["id"], "targets": violation["targets"]}
                       for violation in axe_violations()])

    def test_normal(self):
        self.check_state("normal", enter_normal_state)

    def test_stepping(self):
        self.check_state("stepping", enter_stepping_state)

    def test_timeline(self):
        self.check_state("timeline", enter_timeline_state)

    def test_ask_me_first(self):
        self.check_state("ask-me-first", enter_ask_me_first_state)

    def test_lesson(self):
        self.check_state("lesson", enter_lesson_state)

    def test_embed(self):
        self.check_state("embed", enter_embed_state)


if __name__ == "__main__":
    browser.main()
