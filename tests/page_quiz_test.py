"""The page's "Ask me first" in headless Chromium: which question each line asks
before it runs, the verdict and tally once it has run, and all of it by
keyboard alone. Run as page_browser.py says.
"""
import os
from dataclasses import dataclass
from typing import List, Optional

import page_browser as browser
from page_browser import (DESKTOP, PHONE, Keys, By, PageTestCase, command_line, drawing,
                          log_lines, open_page, type_line, wait_settled, webdriver)

LIST_PROMPT = "What will the list be?"
RELEASED_PROMPT = "Which value will be released?"
LINKS_PROMPT = "How many links will the walk follow?"
CHANGE_PROMPT = "Will anything change?"


def keys(*sequence):
    """Presses the keys where the focus is, as a person at the keyboard would."""
    webdriver.ActionChains(browser.DRIVER).send_keys(*sequence).perform()


def chord(modifier, key):
    """Presses the key with the modifier held."""
    webdriver.ActionChains(browser.DRIVER).key_down(modifier).send_keys(key).key_up(modifier).perform()


def active_element():
    return browser.DRIVER.switch_to.active_element


def toggle():
    return browser.DRIVER.find_element(By.ID, "quiz-toggle")


def tab_to(element_id, backwards=False):
    """Moves the focus with Tab (or Shift+Tab) until it reaches the element."""
    for _ in range(40):
        if active_element().get_attribute("id") == element_id:
            return
        chord(Keys.SHIFT, Keys.TAB) if backwards else keys(Keys.TAB)
    raise AssertionError("Tab never reaches #" + element_id)


def turn_on_by_keyboard():
    """From the command line: Tab to the box, tick it with Space, back with Shift+Tab."""
    command_line().click()
    tab_to("quiz-toggle")
    keys(Keys.SPACE)
    tab_to("command", backwards=True)


def question():
    """The open question: its legend, its prompt and the buttons it offers; None when none is open."""
    return browser.DRIVER.execute_script("""
        const form = document.querySelector('#quiz .quiz-question');
        if (!form) return null;
        return {
            legend: form.querySelector('legend').textContent,
            prompt: form.querySelector('.quiz-prompt').textContent,
            buttons: [...form.querySelectorAll('button')].map((button) => button.textContent),
        };""")


def verdict():
    return browser.DRIVER.execute_script("""
        const text = (selector) => document.querySelector('#quiz ' + selector).textContent;
        return [text('.quiz-verdict'), text('.quiz-tally')];""")


def session_list():
    """The module's own list, as the session has it."""
    return browser.DRIVER.execute_script("""
        const module = window.playgroundModule;
        return JSON.parse(module.UTF8ToString(module._page_list()));""")


def prompt_lines():
    return [line["text"] for line in log_lines() if line["kind"] == "prompt"]


@dataclass
class Case:
    """A line typed with the quiz on, the question it asks and how it is answered."""
    line: str
    prompt: Optional[str]  # None: the line runs unasked
    answer: str = ""       # typed into the answer field, or a button's name: Yes, No, Show me
    verdict: str = ""
    tally: str = ""
    values: Optional[List[str]] = None  # the list drawn afterwards
    unfit_answer: Optional[str] = None  # typed first and refused, the question kept open


# Starts from 10 20 30, typed with the quiz off.
CASES = [
    Case("at 5 3", LIST_PROMPT, "10, 20, 5, 30", "Right: 10 20 5 30", "1 of 1 right",
         ["10", "20", "5", "30"]),
    Case("display", None, values=["10", "20", "5", "30"]),
    Case("delete 2", RELEASED_PROMPT, "10", "Not quite: 20 is released; you said 10",
         "1 of 2 right", ["10", "5", "30"], unfit_answer="10 20"),
    Case("at 9 4", LIST_PROMPT, "[10] -> [5] -> [30] -> [9] -> null", "Right: 10 5 30 9",
         "2 of 3 right", ["10", "5", "30", "9"]),
    Case("tail 7", LINKS_PROMPT, "1", "Right: the walk follows 1 link", "3 of 4 right",
         ["10", "5", "30", "9", "7"]),
    Case("delete 9", CHANGE_PROMPT, "No", "Right: nothing changes", "4 of 5 right",
         ["10", "5", "30", "9", "7"]),
    Case("at 4 0", CHANGE_PROMPT, "Yes", "Not quite: nothing changes; you said Yes",
         "4 of 6 right", ["10", "5", "30", "9", "7"]),
    Case("head 1", LIST_PROMPT, "Show me",
         "Shown without an answer, not counted: 1 10 5 30 9 7", "4 of 6 right",
         ["1", "10", "5", "30", "9", "7"]),
    Case("tail 8", LIST_PROMPT, "1 10 5 30 9 8 7",
         "Not quite: the list is 1 10 5 30 9 7 8; you said 1 10 5 30 9 8 7", "4 of 7 right",
         ["1", "10", "5", "30", "9", "7", "8"], unfit_answer="1, 10, five"),
    Case("clear", LIST_PROMPT, "", "Right: the list is empty", "5 of 8 right", []),
    Case("delete 1", CHANGE_PROMPT, "No", "Right: nothing changes", "6 of 9 right", []),
    # The step tried on the empty list changes nothing, so that is what clear asks.
    Case("clear", CHANGE_PROMPT, "Yes", "Not quite: nothing changes; you said Yes",
         "6 of 10 right", []),
    Case("demo", LIST_PROMPT, "empty", "Not quite: the list is 10 1 32; you said empty",
         "6 of 11 right", ["10", "1", "32"]),
    Case("# a comment", None, values=["10", "1", "32"]),
]


class Questions(PageTestCase):
    def test_each_line_asks_its_question_and_runs_once_answered(self):
        open_page()
        for line in ("head 10", "tail 20", "tail 30"):
            type_line(line)
        turn_on_by_keyboard()
        self.assertTrue(toggle().is_selected())
        # One session, line after line: a failure leaves the rest meaningless.
        for case in CASES:
            before = drawing()["values"]
            session_before = session_list()
            type_line(case.line, settle=case.prompt is None)
            if case.prompt is None:
                self.assertIsNone(question(), case.line)
                self.assertEqual(prompt_lines()[-1], "> " + case.line)
                self.assertEqual(drawing()["values"], case.values)
                continue
            asked = question()
            self.assertEqual(asked["legend"], "Before %s runs:" % case.line)
            self.assertEqual(asked["prompt"], case.prompt)
            # Nothing runs before the answer: the line was tried on a copy.
            self.assertNotEqual(prompt_lines()[-1:], ["> " + case.line])
            self.assertEqual(drawing()["values"], before)
            self.assertEqual(session_list(), session_before)
            if case.prompt == CHANGE_PROMPT:
                self.assertEqual(asked["buttons"], ["Yes", "No", "Show me"])
                self.assertEqual(active_element().text, "Yes")
            else:
                self.assertEqual(asked["buttons"], ["Answer", "Show me"])
                self.assertEqual(active_element().get_attribute("id"), "quiz-answer")
            if case.unfit_answer is not None:
                keys(case.unfit_answer, Keys.ENTER)
                self.assertIsNotNone(question())
                self.assertNotEqual(browser.DRIVER.find_element(By.ID, "quiz-answer-error").text, "")
                self.assertEqual(active_element().get_attribute("aria-invalid"), "true")
                chord(Keys.CONTROL, "a")
                keys(Keys.BACKSPACE)
            if case.answer in ("Yes", "No", "Show me"):
                browser.DRIVER.find_element(
                    By.XPATH, "//div[@id='quiz']//button[.='%s']" % case.answer).click()
            else:
                keys(case.answer, Keys.ENTER)
            wait_settled()
            self.assertIsNone(question())
            self.assertEqual(prompt_lines()[-1], "> " + case.line)
            self.assertEqual(drawing()["values"], case.values)
            self.assertEqual(verdict(), [case.verdict, case.tally], case.line)
            self.assertEqual(active_element().get_attribute("id"), "command")

    def test_the_verdict_is_announced_politely(self):
        open_page()
        result = browser.DRIVER.find_element(By.CSS_SELECTOR, "#quiz .quiz-result")
        self.assertEqual(result.get_attribute("aria-live"), "polite")
        self.assertEqual(verdict(), ["", ""])
        toggle().click()
        type_line("head 3", settle=False)
        keys("3", Keys.ENTER)
        wait_settled()
        self.assertEqual(result.text.splitlines(), ["Right: 3", "1 of 1 right"])


class LongLists(PageTestCase):
    def test_a_list_cut_short_in_the_drawing(self):
        open_page()
        type_line("head 1")
        for value in range(2, 21):
            type_line("tail %d" % value)
        toggle().click()
        first_sixteen = " ".join(str(value) for value in range(1, 17))
        twenty = " ".join(str(value) for value in range(1, 21))
        # Twenty nodes are drawn whole, twenty-one are not: the values drawn and
        # the count are what is marked.
        steps = [
            ("tail 21", twenty,
             "Not quite: the list is %s and 5 more; you said %s" % (first_sixteen, twenty)),
            ("delete 21", "21", "Right: 21 is released"),
            ("at 21 21", twenty + " 21", "Right: %s and 5 more" % first_sixteen),
        ]
        for line, answer, expected in steps:
            type_line(line, settle=False)
            self.assertIsNotNone(question(), line)
            keys(answer, Keys.ENTER)
            wait_settled()
            self.assertEqual(verdict()[0], expected)
        # Once the list is cut short before the line, what it becomes cannot be
        # told in full, so head asks nothing; clear's answer needs no list.
        type_line("head 0")
        self.assertIsNone(question())
        self.assertEqual(drawing()["values"][:2], ["0", "1"])
        type_line("clear", settle=False)
        self.assertEqual(question()["prompt"], LIST_PROMPT)
        keys("null", Keys.ENTER)
        wait_settled()
        self.assertEqual(verdict(), ["Right: the list is empty", "3 of 4 right"])


class Switch(PageTestCase):
    def test_off_by_default_and_off_asks_nothing(self):
        open_page()
        self.assertEqual(toggle().accessible_name, "Ask me first")
        self.assertFalse(toggle().is_selected())
        for line in ("head 1", "at 2 9", "delete 1"):
            type_line(line)
            self.assertIsNone(question())
        self.assertEqual(prompt_lines()[-3:], ["> head 1", "> at 2 9", "> delete 1"])
        self.assertEqual(verdict(), ["", ""])

    def test_turned_off_with_a_question_open_the_line_runs_unasked(self):
        open_page()
        toggle().click()
        type_line("head 2", settle=False)
        self.assertIsNotNone(question())
        toggle().click()
        wait_settled()
        self.assertIsNone(question())
        self.assertEqual(drawing()["values"], ["2"])
        self.assertEqual(verdict(), ["", ""])


class Keyboard(PageTestCase):
    def test_ticked_asked_and_answered_with_keys_alone(self):
        open_page()
        turn_on_by_keyboard()
        self.assertTrue(toggle().is_selected())
        keys("head 4", Keys.ENTER)
        self.assertEqual(active_element().get_attribute("id"), "quiz-answer")
        keys("4", Keys.ENTER)
        wait_settled()
        self.assertEqual(verdict(), ["Right: 4", "1 of 1 right"])
        self.assertEqual(active_element().get_attribute("id"), "command")

        keys("delete 3", Keys.ENTER)
        self.assertEqual(question()["prompt"], CHANGE_PROMPT)
        keys(Keys.TAB)
        self.assertEqual(active_element().text, "No")
        keys(Keys.SPACE)
        wait_settled()
        self.assertEqual(verdict(), ["Right: nothing changes", "2 of 2 right"])

        keys("tail 5", Keys.ENTER)
        keys(Keys.TAB, Keys.TAB)
        self.assertEqual(active_element().text, "Show me")
        keys(Keys.ENTER)
        wait_settled()
        self.assertEqual(verdict(), ["Shown without an answer, not counted: 4 5", "2 of 2 right"])
        self.assertEqual(active_element().get_attribute("id"), "command")

    def test_screenshots_of_a_question(self):
        open_page()
        for line in ("head 10", "tail 20", "tail 30"):
            type_line(line)
        toggle().click()
        type_line("at 5 3", settle=False)
        keys("10 20")
        for name, size in (("desktop", DESKTOP), ("phone", PHONE)):
            browser.DRIVER.set_window_size(*size)
            browser.DRIVER.execute_script(
                "document.querySelector('#quiz .quiz-question').scrollIntoView({block: 'center'})")
            self.assertFalse(browser.DRIVER.execute_script(
                "const quiz = document.getElementById('quiz');"
                "return quiz.scrollWidth > quiz.clientWidth;"), name)
            browser.DRIVER.save_screenshot(
                os.path.join(browser.ARGUMENTS.screenshots, "page-question-%s.png" % name))
        keys(", 5, 30", Keys.ENTER)
        wait_settled()
        self.assertEqual(verdict(), ["Right: 10 20 5 30", "1 of 1 right"])


if __name__ == "__main__":
    browser.main()
