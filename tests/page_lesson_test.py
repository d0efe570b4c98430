"""A lesson stepped through in the page: each of lessons/ opened by its
#lesson= link, stepped with the buttons and the keys, its words checked
against the file's comment lines, its challenge solved from the command line
with the same challenge lines as the terminal program prints, and its tally
downloaded."""
import json
import os
import shutil
import tempfile
import time
import urllib.parse

import page_browser as browser
from page_browser import (DESKTOP, PHONE, By, Keys, PageTestCase, WebDriverWait, drawing,
                          log_lines, open_page, status_text, type_line, wait_settled)
from selenium.webdriver.common.action_chains import ActionChains

LESSONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lessons")
# The list after each lesson's first step.
FIRST_LISTS = {
    "insert-at-a-position.txt": ["30"],
    "deleting-the-tail.txt": ["1"],
    "head-and-tail-costs.txt": [],  # trace on changes no list
}


def solutions():
    """Each lesson's file and a learner's solution of its challenge, as
    lessons/solutions.txt gives them: "FILE: COMMAND, COMMAND"."""
    with open(os.path.join(LESSONS, "solutions.txt"), encoding="utf-8") as file:
        lines = [line for line in file.read().splitlines() if line and not line.startswith("#")]
    return [(name, commands.split(", ")) for name, commands in
            (line.split(": ", 1) for line in lines)]


def lesson_steps(text):
    """The lesson's steps as the test reads its file: (words, command or None),
    the words being its comment lines after their '#', joined by spaces. The
    first line is the lesson's title, which the panel's heading shows instead."""
    steps, words, titled = [], [], False
    for line in text.splitlines():
        stripped = line.strip()
        if stripped.startswith("#"):
            if stripped[1:].strip() and titled:
                words.append(stripped[1:].strip())
            titled = titled or bool(stripped[1:].strip())
        elif stripped:
            steps.append((" ".join(words), stripped))
            words = []
    if words:
        steps.append((" ".join(words), None))
    return steps


def lesson_url(text, query=""):
    return browser.page_url(query + "#lesson=" + urllib.parse.quote(text, safe=""))


def panel():
    return browser.DRIVER.find_element(By.ID, "lesson")


def lesson_button(name):
    return panel().find_element(By.XPATH, ".//button[normalize-space()='%s']" % name)


def shown():
    """The panel's counter, its words as one line, and the drawn values."""
    return browser.DRIVER.execute_script("""
        const panel = document.getElementById('lesson');
        return {counter: panel.querySelector('.lesson-counter').textContent,
                words: [...panel.querySelectorAll('.lesson-words p')]
                  .map((p) => p.textContent).join(' ').replace(/\s+/g, ' '),
                challenge: panel.querySelector('.lesson-challenge').textContent};""")


def title():
    """The lesson's heading, which shows its first comment line."""
    return panel().find_element(By.ID, "lesson-title").text


def wait_step(number, total):
    WebDriverWait(browser.DRIVER, 60).until(
        lambda driver: shown()["counter"].startswith("Step %d of %d" % (number, total)))
    wait_settled()


def press(key):
    ActionChains(browser.DRIVER).send_keys(key).perform()
    time.sleep(0.05)


class Lessons(PageTestCase):
    def test_each_lesson_steps_shows_its_words_and_its_challenge_is_solved(self):
        cases = solutions()
        self.assertEqual(sorted(name for name, _ in cases), sorted(FIRST_LISTS))
        for name, solution in cases:
            first_list = FIRST_LISTS[name]
            with self.subTest(lesson=name):
                with open(os.path.join(LESSONS, name), encoding="utf-8") as file:
                    text = file.read()
                steps = lesson_steps(text)
                total = len(steps)
                downloads = browser.Downloads(self)
                open_page(url=lesson_url(text))
                self.assertEqual(panel().get_attribute("hidden"), None)
                wait_step(1, total)
                self.assertIn("not run yet", shown()["counter"])
                self.assertEqual(title(), "Lesson: " + text.splitlines()[0][1:].strip())
                self.assertEqual(shown()["words"], steps[0][0])
                self.assertEqual(drawing()["values"], [])

                # Next, then the keys: Right, Space and PageDown, from the focus
                # that the page gives the Next button.
                lesson_button("Next").click()
                wait_step(1, total)
                self.assertEqual(drawing()["values"], first_list)
                keys = [Keys.ARROW_RIGHT, Keys.SPACE, Keys.PAGE_DOWN]
                for number in range(2, total + 1):
                    if number % 2:
                        press(keys[number % 3])
                    else:
                        lesson_button("Next").click()
                    wait_step(number, total)
                    self.assertEqual(shown()["words"], steps[number - 1][0])
                self.assertFalse(lesson_button("Next").is_enabled())
                self.assertEqual(shown()["challenge"], "")  # set, in the words
                at_end = drawing()["values"]

                # Back: Previous, then Left; the list is rebuilt as it was.
                lesson_button("Previous").click()
                wait_step(total - 1, total)
                press(Keys.ARROW_LEFT)
                wait_step(total - 2, total)
                self.assertEqual(shown()["words"], steps[total - 3][0])
                before = drawing()["values"]
                press(Keys.PAGE_UP)
                wait_step(total - 3, total)
                press(Keys.ARROW_RIGHT)
                wait_step(total - 2, total)
                self.assertEqual(drawing()["values"], before)
                for number in (total - 1, total):
                    lesson_button("Next").click()
                    wait_step(number, total)
                self.assertEqual(drawing()["values"], at_end)

                for line in solution:
                    type_line(line)
                self.assertTrue(shown()["challenge"].startswith("challenge: solved: "),
                                shown()["challenge"])
                browser.DRIVER.save_screenshot(os.path.join(
                    browser.ARGUMENTS.screenshots, "lesson-%s-desktop.png" % name[:-4]))

                lesson_button("Download tally").click()
                tally = json.loads(downloads.take("lesson-tally.json"))
                self.assertEqual(tally["lesson"], text.splitlines()[0][1:].strip())
                self.assertEqual(tally["questions"], {"asked": 0, "right": 0})
                self.assertEqual(len(tally["challenges"]), 1)
                challenge = tally["challenges"][0]
                self.assertTrue(challenge["target"].startswith("challenge: reach "))
                self.assertEqual(challenge["result"], "solved")
                self.assertIsInstance(challenge["links"], int)

                # The terminal prints the same challenge lines for the same lines.
                page_challenges = [line["text"] for line in log_lines()
                                   if line["kind"] == "challenge"]
                terminal = browser.run_terminal(
                    input=(text + "\n".join(solution) + "\n").encode()).decode()
                self.assertEqual(page_challenges,
                                 [line for line in terminal.splitlines()
                                  if line.startswith("challenge: ")][:len(page_challenges)])
                self.assertEqual(len(page_challenges), 2)

    def test_a_challenge_over_budget_and_the_questions_are_tallied(self):
        text = "# Over budget\nhead 1\ntail 2\n# challenge: reach 1 2 3 within 0 links\n"
        downloads = browser.Downloads(self)
        open_page(url=lesson_url(text))
        for number in (1, 2, 3):
            lesson_button("Next").click()
            wait_step(number, 3)
        browser.DRIVER.find_element(By.ID, "quiz-toggle").click()
        command = browser.command_line()
        command.send_keys("at 3 3" + Keys.ENTER)
        field = WebDriverWait(browser.DRIVER, 30).until(
            lambda driver: driver.find_element(By.ID, "quiz-answer"))
        field.send_keys("1 2 3" + Keys.ENTER)
        wait_settled()
        self.assertTrue(shown()["challenge"].startswith("challenge: solved over budget: "))
        lesson_button("Download tally").click()
        self.assertEqual(json.loads(downloads.take("lesson-tally.json")), {
            "lesson": "Over budget", "questions": {"asked": 1, "right": 1},
            "challenges": [{"target": "challenge: reach 1 2 3 within 0 links",
                            "result": "solved_over_budget", "links": 1}]})

    def test_words_keep_their_letters(self):
        text = "# Insérer en tête: ça coûte 0 lien\nhead 1\n"
        open_page(url=lesson_url(text))
        wait_step(1, 1)
        self.assertEqual(title(), "Lesson: Insérer en tête: ça coûte 0 lien")
        self.assertEqual(shown()["words"], "")  # the title is not shown twice

    def test_a_lesson_link_from_a_page_opened_as_a_file_is_said_to_open_only_here(self):
        text = "# One step\nhead 1\n"
        open_page(url=lesson_url(text))
        wait_step(1, 1)
        self.assertTrue(browser.DRIVER.current_url.startswith("file://"))
        browser.fake_clipboard()
        lesson_button("Copy lesson link").click()
        WebDriverWait(browser.DRIVER, 10).until(
            lambda driver: status_text().startswith("Copied the lesson link"))
        self.assertIn("opens only on this computer", status_text())
        copied = browser.copied_link()
        fragment = copied.split("#", 1)[1]
        self.assertEqual(urllib.parse.unquote(fragment[len("lesson="):]), text)

    def test_reloading_a_lesson_opens_it_again_and_copy_link_gives_the_session(self):
        text = "# Two steps\nhead 1\n\n# And one more\ntail 2\n"
        open_page(url=lesson_url(text))
        wait_step(1, 2)
        lesson_button("Next").click()
        wait_step(1, 2)
        wait_settled()
        # The session's link runs the lines run so far; the address stays the lesson's.
        browser.fake_clipboard()
        browser.DRIVER.find_element(By.XPATH, "//button[normalize-space()='Copy link']").click()
        WebDriverWait(browser.DRIVER, 10).until(lambda driver: browser.copied_link() is not None)
        copied = browser.copied_link()
        self.assertEqual(urllib.parse.unquote(copied.split("#", 1)[1]), "script=head 1")
        self.assertEqual(urllib.parse.unquote(browser.DRIVER.current_url.split("#", 1)[1]),
                         "lesson=" + text)
        browser.DRIVER.refresh()
        wait_step(1, 2)
        self.assertEqual(title(), "Lesson: Two steps")
        self.assertEqual(drawing()["values"], [])
        self.assertEqual(status_text().find("not a script"), -1)

    def test_a_file_opened_mid_session_is_stepped_through_in_a_fresh_session(self):
        folder = tempfile.mkdtemp(prefix="page-lesson-file-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        path = os.path.join(folder, "deux-pas.txt")
        with open(path, "w", encoding="utf-8", newline="\r\n") as file:
            file.write("# Deux pas\nhead 7\n\n# Et un nœud de plus\ntail 8\n")
        open_page()
        type_line("head 1")
        browser.DRIVER.find_element(By.CSS_SELECTOR, "#lesson-open input[type=file]").send_keys(path)
        wait_step(1, 2)
        self.assertEqual(drawing()["values"], [])
        self.assertEqual(title(), "Lesson: Deux pas")
        for number in (1, 2):
            lesson_button("Next").click()
            wait_step(number, 2)
        self.assertEqual(shown()["words"], "Et un nœud de plus")
        self.assertEqual(drawing()["values"], ["7", "8"])

    def test_phone_width_screenshot(self):
        text = lesson_text()
        open_page(PHONE, url=lesson_url(text))
        lesson_button("Next").click()
        wait_step(1, len(lesson_steps(text)))
        width = browser.DRIVER.execute_script("return document.documentElement.scrollWidth")
        self.assertLessEqual(width, PHONE[0])
        browser.DRIVER.save_screenshot(os.path.join(
            browser.ARGUMENTS.screenshots, "lesson-phone.png"))


# Where the drawing, the words, the step's controls and the code are, and
# whether the page scrolls, in the document that the driver is in.
LAYOUT_SCRIPT = """
    const box = (element) => {
        if (!element || element.offsetParent === null) return null;
        const rect = element.getBoundingClientRect();
        return [rect.left, rect.top, rect.right, rect.bottom];
    };
    const page = document.scrollingElement;
    return {width: innerWidth, height: innerHeight,
            scroll: [page.scrollWidth, page.scrollHeight],
            drawing: box(document.getElementById('drawing')),
            words: box(document.querySelector('.lesson-words')),
            words_cut: (({scrollHeight, clientHeight}) => scrollHeight > clientHeight + 1)(
                document.querySelector('.lesson-words')),
            next: box([...document.querySelectorAll('#lesson button')]
                .find((button) => button.textContent === 'Next')),
            previous: box([...document.querySelectorAll('#lesson button')]
                .find((button) => button.textContent === 'Previous')),
            play: box(document.getElementById('play-button')),
            code: box(document.getElementById('source'))};"""


def assert_fits(test, layout, parts):
    """The parts are shown, and inside the window, which does not scroll."""
    test.assertLessEqual(layout["scroll"][0], layout["width"], layout)
    test.assertLessEqual(layout["scroll"][1], layout["height"], layout)
    test.assertFalse(layout["words_cut"], "the words do not fit their box: %s" % layout)
    for part in parts:
        box = layout[part]
        test.assertIsNotNone(box, "%s is not shown: %s" % (part, layout))
        test.assertTrue(box[0] >= 0 and box[1] >= 0 and box[2] <= layout["width"] and
                        box[3] <= layout["height"], "%s is cut: %s" % (part, layout))


def lesson_text(index=0):
    with open(os.path.join(LESSONS, solutions()[index][0]), encoding="utf-8") as file:
        return file.read()


class Views(PageTestCase):
    def test_the_embed_view_fits_an_iframe_and_a_phone_without_scrolling(self):
        folder = tempfile.mkdtemp(prefix="page-lesson-embed-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        text = lesson_text()
        frames = {
            "lesson-900x600": ("?embed#lesson=" + urllib.parse.quote(text, safe=""), 900, 600,
                               ("drawing", "words", "next", "previous")),
            "script-900x600": ("?embed#script=" + urllib.parse.quote("head 1\ntail 2", safe=""),
                               900, 600, ("drawing", "play")),
            "lesson-375x640": ("?embed#lesson=" + urllib.parse.quote(text, safe=""), 375, 640,
                               ("drawing", "words", "next", "previous")),
        }
        for name, (address, width, height, parts) in frames.items():
            with self.subTest(frame=name):
                path = os.path.join(folder, name + ".html")
                with open(path, "w", encoding="utf-8") as file:
                    file.write('<!DOCTYPE html><html lang="en"><title>Embedded</title>'
                               '<body style="margin:0"><iframe title="The lesson" '
                               'style="border:0" width="%d" height="%d" src="%s"></iframe>'
                               % (width, height, browser.page_url(address)))
                browser.DRIVER.set_window_size(1280, 1000)
                browser.DRIVER.get("file://" + path)
                browser.DRIVER.switch_to.frame(browser.DRIVER.find_element(By.TAG_NAME, "iframe"))
                try:
                    WebDriverWait(browser.DRIVER, 60).until(lambda driver: driver.execute_script(
                        "return document.body.dataset.ready === 'true'"))
                    wait_settled()
                    total = len(lesson_steps(text)) if "lesson" in name else 1
                    for number in range(1, total + 1):
                        if "lesson" in name:
                            lesson_button("Next").click()
                            wait_step(number, total)
                        assert_fits(self, browser.DRIVER.execute_script(LAYOUT_SCRIPT), parts)
                finally:
                    browser.DRIVER.switch_to.default_content()
                browser.DRIVER.save_screenshot(os.path.join(
                    browser.ARGUMENTS.screenshots, "lesson-embed-%s.png" % name))

    def test_the_presenter_view_fits_a_zoomed_laptop_screen(self):
        # 1366x768 at 200 %: 683x384 CSS pixels, two device pixels each.
        browser.DRIVER.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 683, "height": 384, "deviceScaleFactor": 2, "mobile": False})
        self.addCleanup(browser.DRIVER.execute_cdp_cmd, "Emulation.clearDeviceMetricsOverride", {})
        text = lesson_text(2)
        open_page(url=lesson_url(text, "?present"))
        self.assertEqual(lesson_button("Presenter view").get_attribute("aria-pressed"), "true")
        for number in range(1, len(lesson_steps(text)) + 1):
            lesson_button("Next").click()
            wait_step(number, len(lesson_steps(text)))
            with self.subTest(step=number):
                assert_fits(self, browser.DRIVER.execute_script(LAYOUT_SCRIPT),
                            ("drawing", "words", "code", "next"))
        browser.DRIVER.save_screenshot(os.path.join(
            browser.ARGUMENTS.screenshots, "lesson-present-683x384.png"))
        # The toggle turns it off.
        lesson_button("Presenter view").click()
        self.assertFalse(browser.DRIVER.execute_script(
            "return document.body.classList.contains('present')"))


if __name__ == "__main__":
    browser.main()
