"""The log of what the program printed, in headless Chromium: its bounds on
steps and lines, alike whether the steps were typed or replayed from a link,
a step longer than the whole log, the session's cut lines and line kinds that
the page has no style for, and the 1.1 MB link of 100,000 lines. Run as
page_browser.py says.
"""
import os
import unittest
import urllib.parse

import page_browser as browser
from page_browser import PageTestCase, WebDriverWait, drawing, log_lines, open_page, status_text

MAX_LINES = 20000


def link(lines):
    return "#script=" + urllib.parse.quote("\n".join(lines), safe="")


def open_link(lines, timeout=60):
    """Opens the page on a link to the lines; returns once its replay has run."""
    browser.DRIVER.set_window_size(*browser.DESKTOP)
    browser.DRIVER.get("about:blank")
    browser.DRIVER.get(browser.page_url(link(lines)))
    WebDriverWait(browser.DRIVER, timeout, poll_frequency=0.2).until(
        lambda driver: driver.execute_script("return document.body.dataset.ready === 'true'")
        and status_text().startswith("Opened the link"))
    browser.wait_settled(timeout)


def paste(lines, timeout=300):
    """Pastes the lines into the command line, which runs them one by one."""
    browser.DRIVER.execute_script("""
        const data = new DataTransfer();
        data.setData('text/plain', arguments[0]);
        document.getElementById('command').dispatchEvent(new ClipboardEvent('paste',
            {clipboardData: data, bubbles: true, cancelable: true}));""", "\n".join(lines) + "\n")
    WebDriverWait(browser.DRIVER, timeout, poll_frequency=0.2).until(
        lambda driver: driver.execute_script(
            "return document.getElementById('timeline-range').max === String(arguments[0])",
            len(lines)))
    browser.wait_settled(timeout)


def logged_steps():
    """Each step in the log: its lines, as log_lines gives them."""
    return browser.DRIVER.execute_script("""
        return [...document.querySelectorAll('#log .step')].map((step) =>
            [...step.querySelectorAll('.line')].map((e) => ({
                text: e.textContent, kind: e.className.replace('line line-', '')})));""")


def trimmed_steps():
    notices = browser.DRIVER.find_elements(browser.By.CSS_SELECTOR, "#log > .trimmed")
    if not notices:
        return 0
    return int(notices[0].text.split(" earlier steps")[0].replace(",", ""))


def alter_next_record(lines):
    """Has the module's next answer carry these lines too, before its
    picture: a record such as the session does not write today, to show how
    the page takes it. The altered answer is left in the module's heap."""
    browser.DRIVER.execute_script("""
        const module = window.playgroundModule;
        const run = module._page_run_line;
        const extra = arguments[0];
        module._page_run_line = (address, length) => {
            module._page_run_line = run;
            const step = JSON.parse(module.UTF8ToString(run(address, length)));
            const picture = step.lines.findIndex((line) => line.kind === 'picture');
            step.lines.splice(picture, 0, ...extra);
            const bytes = new TextEncoder().encode(JSON.stringify(step) + '\\0');
            const copy = module._malloc(bytes.length);
            module.HEAPU8.set(bytes, copy);
            return copy;
        };""", lines)


# Short steps, then steps of 503 lines each (the prompt, 500 values and the
# picture's two lines): the bound on lines takes out steps long before the
# bound on steps would.
NODES = 500
DISPLAY_LINES = 1 + NODES + 2
SCRIPT = ["head %d" % value for value in range(NODES)] + ["display"] * 50


class Bounds(PageTestCase):
    def test_the_log_keeps_the_newest_whole_steps_within_its_bound_on_lines(self):
        ways = {"replayed from a link": lambda: open_link(SCRIPT),
                "typed": lambda: (open_page(), paste(SCRIPT))}
        kept = {}
        for way, run in ways.items():
            with self.subTest(way=way):
                run()
                lines = log_lines()
                steps = logged_steps()
                self.assertLessEqual(len(lines), MAX_LINES)
                self.assertGreater(len(lines) + DISPLAY_LINES, MAX_LINES,
                                   "the log had room for one more step")
                self.assertEqual([step[0]["text"] for step in steps],
                                 ["> " + line for line in SCRIPT[-len(steps):]])
                self.assertEqual(trimmed_steps() + len(steps), len(SCRIPT))
                for step in steps:
                    self.assertEqual(len(step), DISPLAY_LINES)
                    self.assertEqual([line["kind"] for line in step[-2:]], ["picture"] * 2)
                self.assertRegex(lines[0]["text"], r"^\d+ earlier steps were trimmed: .*"
                                 r"in at most 20,000 lines")
                kept[way] = lines
        self.assertEqual(kept.get("typed"), kept.get("replayed from a link"))

    def test_a_step_longer_than_half_the_log_shows_its_first_and_last_lines(self):
        open_page()
        for line in ("head 3", "head 2", "head 1"):
            browser.type_line(line)
        values = [{"kind": "value", "text": str(value)} for value in range(30000)]
        alter_next_record(values)
        browser.type_line("display")
        # Cut to half the log, the step leaves room for those before and after it.
        *before, step = logged_steps()
        self.assertEqual([earlier[0]["text"] for earlier in before],
                         ["> head 3", "> head 2", "> head 1"])
        self.assertEqual(len(step), MAX_LINES // 2)
        self.assertEqual(step[0]["text"], "> display")
        # The list's own values, then the added ones, then the picture's two lines.
        printed = ["1", "2", "3"] + [value["text"] for value in values]
        gap = next(index for index, line in enumerate(step) if line["kind"] == "page")
        first, last = step[1:gap], step[gap + 1:]
        self.assertRegex(step[gap]["text"], r"^\([\d,]+ more lines of this step are not shown")
        hidden = int(step[gap]["text"][1:].split()[0].replace(",", ""))
        self.assertEqual(hidden + len(first) + len(last), len(printed) + 2)
        self.assertEqual([line["text"] for line in first], printed[:len(first)])
        self.assertEqual([line["text"] for line in last[:-2]],
                         printed[len(printed) - len(last) + 2:])
        self.assertEqual([line["kind"] for line in last[-2:]], ["picture", "picture"])


class Kinds(PageTestCase):
    def test_a_cut_line_is_a_muted_note_and_an_unknown_kind_plain_text(self):
        open_page()
        browser.type_line("head 1")
        extra = [{"kind": "cut", "text": "(98976 more lines not shown)"},
                 {"kind": "sparkle", "text": "a kind that the page has no style for"},
                 {"kind": "<b>odd kind</b>", "text": "<i>markup</i> shown as text"}]
        alter_next_record(extra)
        browser.type_line("display")
        step = logged_steps()[-1]
        self.assertEqual(step[2:5], [{"kind": "cut", "text": extra[0]["text"]},
                                     {"kind": "sparkle", "text": extra[1]["text"]},
                                     {"kind": "other", "text": extra[2]["text"]}])
        styles = browser.DRIVER.execute_script("""
            const style = (kind) => {
                const computed = getComputedStyle(document.querySelector('#log .line-' + kind));
                return {color: computed.color, fontStyle: computed.fontStyle,
                        border: computed.borderLeftStyle};
            };
            const muted = getComputedStyle(document.documentElement).getPropertyValue('--muted');
            const probe = document.createElement('span');
            probe.style.color = muted;
            document.body.appendChild(probe);
            const mutedColor = getComputedStyle(probe).color;
            probe.remove();
            return {cut: style('cut'), value: style('value'), sparkle: style('sparkle'),
                    muted: mutedColor};""")
        self.assertEqual(styles["cut"]["color"], styles["muted"])
        self.assertEqual(styles["cut"]["fontStyle"], "italic")
        self.assertNotEqual(styles["cut"], styles["value"])
        self.assertEqual(styles["sparkle"], styles["value"])
        self.assertEqual(
            browser.DRIVER.find_elements(browser.By.CSS_SELECTOR, "#log b, #log i"), [])
        log = browser.DRIVER.find_element(browser.By.ID, "log")
        browser.DRIVER.execute_script("arguments[0].scrollIntoView()", log)
        log.screenshot(os.path.join(browser.ARGUMENTS.screenshots, "page-log-cut.png"))

    def test_the_sessions_cut_line_follows_the_lines_that_it_keeps(self):
        nodes = 1500
        open_link(["head %d" % value for value in range(nodes)] + ["display"])
        step = logged_steps()[-1]
        self.assertEqual(step[0]["text"], "> display")
        kinds = [line["kind"] for line in step]
        self.assertEqual(kinds.count("cut"), 1)
        cut = kinds.index("cut")
        self.assertEqual(set(kinds[1:cut]), {"value"})
        self.assertLess(cut - 1, nodes)
        self.assertEqual(kinds[-2:], ["picture", "picture"])
        self.assertEqual(browser.DRIVER.execute_script(
            "return getComputedStyle(document.querySelector('#log .line-cut')).fontStyle"),
            "italic")


def log_place():
    """Where the log is scrolled, and whether its last step is whole in its view."""
    return browser.DRIVER.execute_script("""
        const log = document.getElementById('log');
        const box = log.getBoundingClientRect();
        const steps = log.querySelectorAll('.step');
        const last = steps[steps.length - 1].getBoundingClientRect();
        return {top: log.scrollTop,
                atEnd: log.scrollHeight - log.scrollTop - log.clientHeight < 2,
                lastInView: last.top >= box.top && last.bottom <= box.bottom,
                button: !document.getElementById('log-newest').hidden};""")


class Follow(PageTestCase):
    def test_the_log_follows_its_newest_output_unless_scrolled_up(self):
        open_page(size=(1280, 900))
        for value in range(1, 10):
            browser.type_line("head %d" % value)
        # The log lays its lines out once it is on screen.
        browser.DRIVER.execute_script("document.getElementById('log').scrollIntoView()")
        WebDriverWait(browser.DRIVER, 5).until(lambda driver: log_place()["lastInView"])
        self.assertEqual(log_lines()[-3]["text"], "> head 9")
        self.assertFalse(log_place()["button"])

        browser.DRIVER.execute_script("document.getElementById('log').scrollTop = 0")
        WebDriverWait(browser.DRIVER, 5).until(lambda driver: log_place()["button"])
        browser.type_line("head 10")
        place = log_place()
        self.assertEqual(place["top"], 0)
        self.assertFalse(place["lastInView"])
        newest = browser.DRIVER.find_element(browser.By.ID, "log-newest")
        self.assertTrue(newest.is_displayed())
        self.assertEqual(newest.text, "Newest output")

        newest.click()
        place = log_place()
        self.assertTrue(place["atEnd"] and place["lastInView"], place)
        WebDriverWait(browser.DRIVER, 5).until(lambda driver: not newest.is_displayed())


class LongLink(PageTestCase):
    def test_the_link_of_100000_heads_and_100_displays_opens_with_a_bounded_log(self):
        # encodeURIComponent('head 1\n'.repeat(1e5) + 'display\n'.repeat(100)): its
        # last line is blank.
        lines = ["head 1"] * 100000 + ["display"] * 100 + [""]
        self.assertGreater(len(link(lines)), 1100000)
        open_link(lines, timeout=600)
        self.assertEqual(status_text(), "Opened the link: 100,101 lines run, 0 rejected")
        self.assertTrue(drawing()["label"].startswith("The list has 100000 nodes: 1, 1,"),
                        drawing()["label"])
        self.assertEqual(browser.DRIVER.find_element(browser.By.ID, "timeline-range")
                         .get_attribute("max"), "100101")
        self.assertLessEqual(len(log_lines()), MAX_LINES)
        *displays, blank = logged_steps()
        self.assertEqual(blank, [{"text": "> ", "kind": "prompt"}])
        self.assertEqual({step[0]["text"] for step in displays}, {"> display"})
        self.assertEqual(displays[-1][-1]["kind"], "picture")
        self.assertEqual(trimmed_steps() + len(displays) + 1, len(lines))


if __name__ == "__main__":
    browser.main()
