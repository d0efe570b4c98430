"""The page in headless Chromium, opened from its file: a scripted session
against the terminal program, the keys, the buttons, a full heap, and the page
served over HTTP. Run as page_browser.py says.
"""
import os
import sys
import unittest
import urllib.parse
from dataclasses import dataclass, field
from typing import List, Optional

import page_browser as browser
from page_browser import (DESKTOP, PHONE, RELEASE, Keys, By, PageTestCase, WebDriverWait,
                          command_line, drawing, log_lines, open_page, served_site, status_text,
                          type_line, webdriver)


@dataclass
class Step:
    """One line of the scripted session, typed or run by a button, and what it shows."""
    line: str
    values: Optional[List[str]] = None  # the boxes drawn after it; None: not checked
    tail: str = ""  # the tail label's target: a position, "more" or "null"
    tail_text: List[str] = field(default_factory=lambda: ["tail"])
    more: List[str] = field(default_factory=list)
    button: Optional[str] = None
    error: Optional[str] = None  # the start of the error line that it must print


DEMO_LIST = ["10", "1", "32"]
LIST = ["10", "1", "32", "5"]
SESSION = [
    Step("demo", DEMO_LIST, "3"),
    Step("at 5 4", LIST, "3", ["tail", "not the last node"]),
    Step("tail 7", LIST + ["7"], "5"),
    Step("delete 5", LIST, "4"),
    Step("frobnicate 3", LIST, "4", error="list_playground: line 5: unknown command 'frobnicate'"),
    Step("head 2147483648", LIST, "4", error="list_playground: line 6: "),
    Step("head " + "1" * 4995, LIST, "4", error="list_playground: line 7: "),
    *[Step("tail %d" % value) for value in range(100, 120)],
    Step("tail 120", LIST + [str(value) for value in range(100, 112)], "more",
         ["tail", "node 25: [120]"], more=["(9 more)"]),
    Step("clear", [], "null", button="clear-button"),
    Step("quit", [], "null"),
]


class ScriptedSession(PageTestCase):
    def test_drawing_and_log_follow_each_step_as_the_terminal_prints_them(self):
        first_draw = open_page()
        print("first drawing %.1f ms after the page began to load" % first_draw, file=sys.stderr)
        for number, step in enumerate(SESSION, start=1):
            with self.subTest(line=number, command=step.line[:20]):
                lines_before = len(log_lines())
                if step.button:
                    browser.DRIVER.find_element(By.ID, step.button).click()
                else:
                    type_line(step.line)
                new_lines = log_lines()[lines_before:]
                self.assertEqual(new_lines[0]["text"], "> " + step.line)
                errors = [line["text"] for line in new_lines if line["kind"] == "error"]
                if step.error:
                    self.assertEqual(len(errors), 1)
                    self.assertTrue(errors[0].startswith(step.error), errors[0])
                else:
                    self.assertEqual(errors, [])
                if step.values is None:
                    continue
                shown = drawing()
                self.assertEqual(shown["values"], step.values)
                self.assertEqual(shown["more"], step.more)
                self.assertEqual(shown["head"], "1" if step.values else "null")
                self.assertEqual(shown["tail"], step.tail)
                self.assertEqual(shown["tail_text"], step.tail_text)
                self.assertEqual(shown["stale"], "not the last node" in step.tail_text)
                # The tail arrow points at its box, or at "(K more)" or null after them.
                boxes = len(step.values) + len(step.more)
                under = {"null": boxes, "more": boxes - 1}
                self.assertEqual(shown["tail_under"],
                                 under[step.tail] if step.tail in under else int(step.tail) - 1)
                # The drawing's text alternative reads the list in words.
                for value in step.values:
                    self.assertIn(value, shown["label"])

        lines = log_lines()
        releases = [line["text"] for line in lines if line["kind"] == "release"]
        self.assertIn(RELEASE + "22", releases)  # the demo's delete 3
        self.assertIn(RELEASE + "7", releases)   # the tail node, deleted
        self.assertTrue(all(line["text"].startswith(RELEASE)
                            for line in lines if line["kind"] == "release"))
        notes = [line["text"] for line in lines if line["kind"] == "note"]
        self.assertTrue(any("tail handle" in note for note in notes), notes)

        # The page prints what the terminal program prints for the same lines,
        # which echoes each valid command as the page shows what was typed.
        script = "".join(step.line + "\n" for step in SESSION)
        terminal = browser.run_terminal(input=script.encode())
        page = [line["text"] for line in lines if line["kind"] != "page" and
                not (line["kind"] == "prompt" and line["outcome"] == "rejected")]
        self.assertEqual(page, terminal.decode().splitlines())


class History(PageTestCase):
    def test_up_and_down_keys_go_through_the_typed_lines(self):
        open_page()
        for line in ("head 1", "head 2", "head 2", "display"):
            type_line(line)
        command_line().send_keys("tail")
        expected = [(Keys.ARROW_UP, "display"), (Keys.ARROW_UP, "head 2"),
                    (Keys.ARROW_UP, "head 1"), (Keys.ARROW_UP, "head 1"),
                    (Keys.ARROW_DOWN, "head 2"), (Keys.ARROW_DOWN, "display"),
                    (Keys.ARROW_DOWN, "tail"), (Keys.ARROW_DOWN, "tail")]
        for key, value in expected:
            command_line().send_keys(key)
            self.assertEqual(command_line().get_attribute("value"), value)

        command_line().send_keys(Keys.ARROW_UP, Keys.ARROW_UP, Keys.ENTER)
        self.assertEqual(drawing()["values"], ["2", "2", "2", "1"])


class Buttons(PageTestCase):
    def test_demo_and_clear_work_by_keyboard_alone(self):
        open_page()
        active = lambda: browser.DRIVER.switch_to.active_element.get_attribute("id")
        self.assertEqual(active(), "command")
        chain = webdriver.ActionChains(browser.DRIVER)
        chain.send_keys(Keys.TAB).perform()
        self.assertEqual(active(), "run-button")
        chain = webdriver.ActionChains(browser.DRIVER)
        chain.send_keys(Keys.TAB, Keys.ENTER).perform()
        self.assertEqual(active(), "demo-button")
        self.assertEqual(drawing()["values"], ["10", "1", "32"])
        self.assertEqual(log_lines()[-1]["text"], "tail -> [32] (node 3 of 3)")

        for name, size in (("desktop", DESKTOP), ("phone", PHONE)):
            browser.DRIVER.set_window_size(*size)
            # The drawing fits the page's width at both sizes.
            self.assertFalse(browser.DRIVER.execute_script(
                "const box = document.getElementById('drawing');"
                "return box.scrollWidth > box.clientWidth"
                " || document.documentElement.scrollWidth > window.innerWidth;"), name)
            browser.DRIVER.save_screenshot(os.path.join(browser.ARGUMENTS.screenshots, f"page-{name}.png"))

        chain = webdriver.ActionChains(browser.DRIVER)
        chain.send_keys(Keys.TAB, Keys.SPACE).perform()
        self.assertEqual(active(), "clear-button")
        shown = drawing()
        self.assertEqual((shown["values"], shown["head"], shown["tail"]), ([], "null", "null"))
        releases = [line["text"] for line in log_lines()[-6:] if line["kind"] == "release"]
        self.assertEqual(releases, [RELEASE + "32", RELEASE + "1", RELEASE + "10"])


def fill_heap():
    """Takes all of the module's heap that malloc gives, in large then smaller blocks."""
    return browser.DRIVER.execute_script("""
        const module = window.playgroundModule;
        window.heapFiller = [];
        for (let size = 64 * 1024 * 1024; size >= 1; size = Math.floor(size / 2)) {
            for (let block = module._malloc(size); block !== 0; block = module._malloc(size)) {
                window.heapFiller.push(block);
            }
        }
        return module.HEAPU8.length;""")


def free_heap():
    browser.DRIVER.execute_script("""
        for (const block of window.heapFiller) window.playgroundModule._free(block);
        window.heapFiller = [];""")


def session_values():
    """The values of the session's own list, asked of the module."""
    return [str(value) for value in browser.DRIVER.execute_script("""
        const module = window.playgroundModule;
        return JSON.parse(module.UTF8ToString(module._page_list())).values;""")]


def session_length():
    return browser.DRIVER.execute_script("""
        const module = window.playgroundModule;
        return JSON.parse(module.UTF8ToString(module._page_list())).length;""")


class OutOfMemory(PageTestCase):
    def test_a_line_on_a_full_heap_changes_nothing_and_runs_once_memory_is_free(self):
        open_page()
        type_line("head 7")
        type_line("tail 8")
        before = drawing()
        self.assertEqual(fill_heap(), 256 * 1024 * 1024)  # the cap that the module is linked with
        self.addCleanup(free_heap)

        lines_before = len(log_lines())
        type_line("head 1")
        self.assertEqual(log_lines()[lines_before:], [
            {"text": "> head 1", "kind": "prompt", "outcome": "out_of_memory"},
            {"text": "list_playground: line 3: out of memory; nothing changed",
             "kind": "error", "outcome": None}])
        self.assertIn("Memory ran out, so nothing changed.", status_text())
        self.assertIn("Type clear to release the list and free its memory.", status_text())
        self.assertEqual(drawing(), before)
        self.assertEqual(session_values(), ["7", "8"])
        self.assertTrue(command_line().is_enabled())

        free_heap()
        type_line("head 1")
        self.assertEqual(drawing()["values"], ["1", "7", "8"])
        self.assertEqual(session_values(), ["1", "7", "8"])
        self.assertEqual(log_lines()[-1]["text"], "tail -> [8] (node 3 of 3)")
        self.assertTrue(status_text().startswith("Ready"), status_text())

    def test_lines_replayed_on_a_full_heap_are_counted_as_refused(self):
        def open_link():
            browser.DRIVER.execute_script("location.hash = arguments[0]", "#script=" +
                                          urllib.parse.quote("head 1\nhead 2", safe=""))

        def continue_from_2():
            browser.DRIVER.execute_script("""
                const range = document.getElementById('timeline-range');
                range.value = 2;
                range.dispatchEvent(new Event('input', {bubbles: true}));
                document.getElementById('timeline-continue').click();""")

        ways = [(open_link, "Opened the link: 2 lines run, 2 refused: out of memory"),
                (continue_from_2, "Continued from command 2: 2 lines run, 2 refused: out of "
                                  "memory; the later ones dropped.")]
        for start, status in ways:
            with self.subTest(status=status):
                open_page()
                # Lines that each need a node: `tail` on the fresh empty list
                # would run, as it needs no memory.
                for line in ("head 7", "head 8", "head 9"):
                    type_line(line)
                fill_heap()
                try:
                    start()
                    WebDriverWait(browser.DRIVER, 30).until(
                        lambda driver: status_text().startswith(status.split(":")[0]))
                    browser.wait_settled()
                    self.assertEqual(status_text(), status)
                    errors = ["list_playground: line %d: out of memory; nothing changed" % number
                              for number in (1, 2)]
                    steps = [line for line in log_lines() if line["kind"] in ("prompt", "error")]
                    self.assertEqual([line["outcome"] for line in steps[::2]],
                                     ["out_of_memory"] * 2)
                    self.assertEqual([line["text"] for line in steps[1::2]], errors)
                    # A fresh session, whose lines changed nothing.
                    self.assertEqual(session_values(), [])
                    self.assertEqual(drawing()["values"], [])
                finally:
                    free_heap()

    def test_a_list_that_fills_the_heap_is_cleared_from_the_command_line(self):
        open_page()
        # Lines run straight through the module, many at a time, until the
        # list has taken the heap.
        filled = False
        while not filled:
            filled = browser.DRIVER.execute_script("""
                const module = window.playgroundModule;
                const line = new TextEncoder().encode('head 1');
                const buffer = module._malloc(line.length);
                module.HEAPU8.set(line, buffer);
                const refused = '{"outcome":"out_of_memory"';
                let outcome = '';
                for (let count = 0; count < 200000 && outcome !== refused; count += 1) {
                    outcome = module.UTF8ToString(module._page_run_line(buffer, line.length),
                                                  refused.length);
                }
                module._free(buffer);
                return outcome === refused;""")
        self.assertGreater(session_length(), 1000000)

        type_line("clear")
        clear = log_lines()
        self.assertEqual(clear[0], {"text": "> clear", "kind": "prompt", "outcome": "valid"})
        self.assertEqual(clear[-1]["text"], "tail -> null")
        # The step's record keeps the first release lines, then says how many more.
        self.assertEqual([line["kind"] for line in clear].count("cut"), 1)
        self.assertEqual(session_values(), [])
        self.assertEqual(drawing()["values"], [])
        type_line("head 75")
        self.assertEqual(session_values(), ["75"])
        self.assertEqual(drawing()["values"], ["75"])


READY = "Ready: type a command, or run the demo."


def ask_before_delete():
    """Ticks "Ask me first" and types a line that it asks about."""
    browser.DRIVER.find_element(By.ID, "quiz-toggle").click()
    type_line("delete 2", settle=False)


def copy_link():
    """Copy link, with a clipboard that takes whatever it is given."""
    browser.DRIVER.execute_script("""
        Object.defineProperty(navigator, 'clipboard', {value: {
            writeText: () => Promise.resolve()}});""")
    browser.DRIVER.find_element(By.XPATH, "//div[@id='share']//button[.='Copy link']").click()


class StatusLine(PageTestCase):
    def test_a_message_gives_way_once_its_moment_has_passed(self):
        # What sets the message, the message, and what ends its moment.
        cases = [
            (ask_before_delete, "Waiting for your answer before delete 2 runs.",
             lambda: browser.DRIVER.find_element(
                 By.XPATH, "//div[@id='quiz']//button[.='Show me']").click()),
            (copy_link, "Copied the link to the clipboard: it opens this session's 2 lines.",
             lambda: type_line("head 3")),
        ]
        for start, message, moment_passes in cases:
            with self.subTest(message=message):
                open_page()
                type_line("head 1")
                type_line("head 2")
                start()
                # A link's message goes on when the page is opened as a file.
                WebDriverWait(browser.DRIVER, 10).until(
                    lambda driver: status_text().startswith(message))
                moment_passes()
                browser.wait_settled()
                self.assertEqual(status_text(), READY)


class StaticServer(PageTestCase):
    def test_the_page_works_served_over_http_too(self):
        with served_site() as origin:
            open_page(url=origin + "/")
            type_line("demo")
            self.assertEqual(drawing()["values"], DEMO_LIST)


if __name__ == "__main__":
    browser.main()
