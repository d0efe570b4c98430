"""Share and keep, in headless Chromium: a link that carries the session's
script and replays it, the script downloaded and run by the terminal program,
a script file opened, the drawing exported as SVG, and Copy link. Run as
page_browser.py says.
"""
import base64
import os
import shutil
import subprocess
import tempfile
import urllib.parse
import xml.etree.ElementTree as ElementTree

import page_browser as browser
from page_browser import (By, PageTestCase, RELEASE, WebDriverWait, drawing, log_lines,
                          open_page, served_site, status_text, type_line)

SVG = "{http://www.w3.org/2000/svg}"
FRAGMENT_KEY = "#script="


def fragment_of(lines):
    return FRAGMENT_KEY + urllib.parse.quote("\n".join(lines), safe="")


def wait_shared(timeout=120):
    """Waits until no replay of a link or a file is running or waiting."""
    WebDriverWait(browser.DRIVER, timeout).until(lambda driver: driver.execute_script(
        "return document.getElementById('share').getAttribute('aria-busy') !== 'true'"))
    browser.wait_settled(timeout)


def open_shared(fragment=""):
    open_page(fragment=fragment)
    wait_shared()


def button(name):
    return browser.DRIVER.find_element(
        By.XPATH, "//div[@id='share']//button[normalize-space()='%s']" % name)


def script_lines():
    """The session's script, as the fragment carries it once it is up to date."""
    hash_text = browser.DRIVER.execute_script("return location.hash")
    if not hash_text:
        return []
    assert hash_text.startswith(FRAGMENT_KEY), hash_text
    return urllib.parse.unquote(hash_text[len(FRAGMENT_KEY):], errors="strict").split("\n")


def wait_fragment(lines, timeout=30):
    WebDriverWait(browser.DRIVER, timeout).until(lambda driver: script_lines() == lines)


def rejected_shown():
    return [item.text for item in
            browser.DRIVER.find_elements(By.CSS_SELECTOR, "#share .share-rejected li")]


def prompts():
    return [line["text"] for line in log_lines() if line["kind"] == "prompt"]


def open_file(path):
    """Chooses the file in Open script's file chooser; returns once the status
    says what came of it (each test's file has a name of its own)."""
    browser.DRIVER.find_element(By.CSS_SELECTOR, "#share input[type=file]").send_keys(path)
    # The file is read asynchronously before the replay starts.
    name = os.path.basename(path)
    WebDriverWait(browser.DRIVER, 30).until(lambda driver: any(
        status_text().startswith(start + name) for start in ("Opened ", "Did not open ")))
    wait_shared()


def terminal_output(script_path):
    return browser.run_terminal([script_path]).decode().splitlines()


def page_output():
    """The log as the terminal prints it: without the page's own notes, and
    without the echo of a line that the terminal does not echo."""
    return [line["text"] for line in log_lines() if line["kind"] != "page" and
            not (line["kind"] == "prompt" and line["outcome"] == "rejected")]


# A session with a comment, a blank line, a rejected line and `at`.
LINK_SCRIPT = ["# a list of three", "head 10", "", "tail 22", "frobnicate 3", "at 5 2",
               "display"]
LINK_VALUES = ["10", "5", "22"]


class Permalink(PageTestCase):
    def test_a_link_replays_its_script_and_shows_the_final_list(self):
        open_shared(fragment_of(LINK_SCRIPT))
        shown = drawing()
        self.assertEqual((shown["values"], shown["head"], shown["tail"]), (LINK_VALUES, "1", "3"))
        self.assertEqual(rejected_shown(),
                         ["list_playground: line 5: unknown command 'frobnicate'; expected one of "
                          "head, tail, at, delete, display, clear, demo, trace, help, quit, exit"])
        self.assertEqual(status_text(), "Opened the link: 7 lines run, 1 rejected")
        self.assertIn("> at 5 2", prompts())
        self.assertEqual(script_lines(), LINK_SCRIPT)

    def test_the_link_follows_each_step_without_new_history_entries(self):
        open_shared()
        self.assertEqual(script_lines(), [])
        entries = browser.DRIVER.execute_script("return history.length")
        for line in ("head 3", "tail 4", "delete 1"):
            type_line(line)
        wait_fragment(["head 3", "tail 4", "delete 1"])
        self.assertEqual(browser.DRIVER.execute_script("return history.length"), entries)

    def test_a_link_pasted_into_an_open_page_replays_in_a_fresh_session(self):
        open_shared()
        type_line("head 99")
        browser.DRIVER.execute_script("location.hash = arguments[0]",
                                      fragment_of(["head 1", "tail 2"]))
        WebDriverWait(browser.DRIVER, 30).until(
            lambda driver: status_text().startswith("Opened the link"))
        wait_shared()
        self.assertEqual(drawing()["values"], ["1", "2"])
        self.assertEqual(script_lines(), ["head 1", "tail 2"])

    def test_a_malformed_fragment_is_named_and_changes_nothing(self):
        cases = [
            ("#script=head%201%0Atail%2", "bad percent-encoding"),
            ("#script=%E0%A4%A", "bad percent-encoding"),
            ("#lines=head%201", "not a script"),
            ("#head 1", "not a script"),
        ]
        for fragment, message in cases:
            with self.subTest(fragment=fragment):
                open_shared(fragment)
                self.assertIn(message, status_text())
                self.assertNotIn("\n", status_text())
                self.assertEqual(drawing()["values"], [])
                self.assertEqual(prompts(), [])

    def test_a_long_link_replays_with_the_page_responsive(self):
        lines = ["head 0"] + ["tail %d" % value for value in range(1, 2000)]
        open_page()
        # Records the replay's progress as the container shows it, as it goes.
        browser.DRIVER.execute_script("""
            window.progressSeen = [];
            new MutationObserver(() => {
                const bar = document.querySelector('#share progress');
                window.progressSeen.push([bar.value, bar.max]);
            }).observe(document.getElementById('share'),
                       {subtree: true, attributes: true, attributeFilter: ['value']});
            location.hash = arguments[0];""", fragment_of(lines))
        WebDriverWait(browser.DRIVER, 120).until(
            lambda driver: status_text().startswith("Opened the link"))
        wait_shared()
        self.assertEqual(status_text(), "Opened the link: 2,000 lines run, 0 rejected")
        seen = browser.DRIVER.execute_script("return window.progressSeen")
        self.assertTrue(any(0 < done < total for done, total in seen),
                        "the replay showed no progress part of the way: %s" % seen)
        self.assertEqual(prompts()[-1], "> tail 1999")
        self.assertEqual(script_lines(), lines)
        self.assertEqual(drawing()["values"][:3], ["0", "1", "2"])


class NoCommands(PageTestCase):
    def test_a_link_or_a_file_with_no_commands_shows_the_empty_list(self):
        folder = tempfile.mkdtemp(prefix="page-share-empty-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        empty_file = os.path.join(folder, "empty.txt")
        with open(empty_file, "wb"):
            pass

        def open_empty_link():
            browser.DRIVER.execute_script("location.hash = '#script='")
            WebDriverWait(browser.DRIVER, 30).until(
                lambda driver: status_text().startswith("Opened the link"))
            wait_shared()

        ways = {"the link": open_empty_link, "empty.txt": lambda: open_file(empty_file)}
        for source, open_it in ways.items():
            with self.subTest(source=source):
                open_shared(fragment_of(["head 1", "tail 2"]))
                self.assertEqual(drawing()["values"], ["1", "2"])
                open_it()
                self.assertEqual(status_text(), "Opened %s: 0 lines run, 0 rejected" % source)
                self.assertEqual(browser.DRIVER.execute_script("""
                    const module = window.playgroundModule;
                    return JSON.parse(module.UTF8ToString(module._page_list())).length;"""), 0)
                shown = drawing()
                self.assertEqual(shown["values"], [])
                self.assertTrue(shown["label"].startswith("The list is empty"), shown["label"])
                self.assertEqual(browser.DRIVER.find_element(By.ID, "timeline-position").text,
                                 "No commands yet.")


class DownloadScript(PageTestCase):
    def test_the_downloaded_script_runs_in_the_terminal_as_the_page_showed(self):
        downloads = browser.Downloads(self)
        open_shared()
        skipped = ["# the tail comes next", ""]
        session = ["head 10", skipped[0], skipped[1], "tail 22", "at 5 2", "delete 9",
                   "frobnicate", "at 7 4", "display", "tail 8"]
        for line in session:
            type_line(line)
        button("Download script").click()
        script = downloads.take("linked-list-session.txt")
        self.assertEqual(script.decode(), "".join(line + "\n" for line in session))

        path = os.path.join(downloads.folder, "linked-list-session.txt")
        # The terminal program releases the list that is left when it exits.
        left = drawing()["values"]
        # Nor does it echo comments and blank lines, which the page logs as typed.
        skipped_prompts = ["> " + text for text in skipped]
        shown = [line for line in page_output() if line not in skipped_prompts]
        self.assertEqual(terminal_output(path),
                         shown + [RELEASE + value for value in reversed(left)])


class OpenScript(PageTestCase):
    def script_file(self, name, content):
        folder = tempfile.mkdtemp(prefix="page-share-scripts-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        path = os.path.join(folder, name)
        with open(path, "wb") as file:
            file.write(content)
        return path

    def test_an_opened_script_reports_its_bad_lines_and_runs_the_rest(self):
        lines = [b"head 1", b"# comment", b"tail 2", b"frobnicate", b"at 3 2",
                 b"head 99999999999999999999", b"display"]
        # The terminal program takes \n and \r\n as line ends; the page takes a
        # lone \r as one too (file name, content, whether the terminal reads it alike).
        files = [("unix.txt", b"\n".join(lines) + b"\n", True),
                 ("windows.txt", b"\r\n".join(lines) + b"\r\n", True),
                 ("mixed endings.txt", b"\r\n".join(lines[:3]) + b"\r" + b"\n".join(lines[3:]),
                  False),
                 ("old mac.txt", b"\r".join(lines) + b"\r", False)]
        folder = os.path.dirname(self.script_file("unix.txt", files[0][1]))
        terminal_errors = [line for line in terminal_output(os.path.join(folder, "unix.txt"))
                           if line.startswith("list_playground: line ")]
        self.assertEqual([error.split(":")[1] for error in terminal_errors], [" line 4", " line 6"])
        open_shared()
        for name, content, terminal_alike in files:
            with self.subTest(file=name):
                path = os.path.join(folder, name)
                with open(path, "wb") as file:
                    file.write(content)
                type_line("head 42")
                open_file(path)
                self.assertEqual(status_text(), "Opened %s: 7 lines run, 2 rejected" % name)
                self.assertEqual(rejected_shown(), terminal_errors)
                # A fresh session: the line typed before is gone.
                self.assertEqual(drawing()["values"], ["1", "3", "2"])
                self.assertEqual(script_lines(), [line.decode() for line in lines])
                if terminal_alike:
                    self.assertEqual(terminal_output(path)[-3:],
                                     [RELEASE + "2", RELEASE + "3", RELEASE + "1"])

    def test_a_file_over_one_mib_is_refused_and_changes_nothing(self):
        content = b"head 1\n" * (1024 * 1024 // 7 + 1)
        self.assertGreater(len(content), 1024 * 1024)
        path = self.script_file("large.txt", content)
        open_shared()
        type_line("head 5")
        before = (drawing(), log_lines())
        open_file(path)
        self.assertTrue(status_text().startswith("Did not open large.txt"), status_text())
        self.assertIn("at most 1 MiB", status_text())
        self.assertEqual((drawing(), log_lines()), before)
        wait_fragment(["head 5"])


# The exported drawing as other programs draw it: ImageMagick's convert (its
# own renderer, which knows no CSS) and librsvg's rsvg-convert, beside
# Chromium. A pixel is ink when its grey is darker than INK; a renderer may
# put ink up to NEAR pixels from where Chromium does (fonts are hinted apart).
INK = 170
NEAR = 2
RENDERERS = {"convert": lambda svg, png: ["convert", svg, png],
             "rsvg-convert": lambda svg, png: ["rsvg-convert", "-o", png, svg]}


def grey_pixels(png, width, height):
    """The PNG's pixels as greys, a byte each, on white, cut or padded to the size."""
    return subprocess.run(
        ["convert", png, "-background", "white", "-alpha", "remove", "-extent",
         "%dx%d" % (width, height), "-colorspace", "Gray", "-depth", "8", "gray:-"],
        check=True, capture_output=True, timeout=60).stdout


def ink_near(pixels, width, height):
    """The pixels within NEAR of ink, as a set of (x, y)."""
    near = set()
    for index, grey in enumerate(pixels):
        if grey < INK:
            x, y = index % width, index // width
            near.update((x + dx, y + dy) for dx in range(-NEAR, NEAR + 1)
                        for dy in range(-NEAR, NEAR + 1))
    return near


def ink_outside(pixels, near, width):
    """The pixels of ink that are not in `near`."""
    return [(index % width, index // width) for index, grey in enumerate(pixels)
            if grey < INK and (index % width, index // width) not in near]


class ExportSvg(PageTestCase):
    def test_the_exported_svg_is_a_standalone_document_of_the_list(self):
        downloads = browser.Downloads(self)
        open_shared()
        for line in ("head 10", "tail 22", "at 5 2"):
            type_line(line)
        button("Export SVG").click()
        root = ElementTree.fromstring(downloads.take("linked-list.svg"))
        self.assertEqual(root.tag, SVG + "svg")
        self.assertTrue(root.get("viewBox") or (root.get("width") and root.get("height")))
        texts = [(text.text or "").strip() for text in root.iter(SVG + "text")]
        values = iter(texts)
        self.assertTrue(all(value in values for value in ["10", "5", "22"]),
                        "the values, in order, among the texts %s" % texts)
        # Its styles are inside it: in a style sheet of its own, or on each element.
        if not any(style.text and style.text.strip() for style in root.iter(SVG + "style")):
            for text in root.iter(SVG + "text"):
                self.assertTrue(all(text.get(name) for name in ("fill", "font-family", "font-size")),
                                text.attrib)
            for shape in root.iter(SVG + "rect"):
                self.assertTrue(shape.get("fill"), shape.attrib)
        for node in root.iter():
            for name, value in node.attrib.items():
                if name.endswith("href"):
                    self.assertTrue(value.startswith("#"), (name, value))
                self.assertNotRegex(value, r"url\((?!#)", name)
        for style in root.iter(SVG + "style"):
            self.assertNotIn("@import", style.text or "")
            self.assertNotRegex(style.text or "", r"url\((?!['\"]?#)")

    def test_other_renderers_draw_the_exported_svg_as_chromium_does(self):
        for tool in RENDERERS:
            self.assertTrue(shutil.which(tool), "%s is missing: docs/install.md lists it" % tool)
        downloads = browser.Downloads(self)
        open_shared()
        # The tail's handle off the last node: its arrow is dashed, with the
        # other arrowhead.
        for line in ("head 10", "tail 22", "at 5 3"):
            type_line(line)
        self.assertTrue(drawing()["stale"])
        # Inside each arrowhead, off its line: 6 units back from where the
        # line ends and 2.5 to either side (the head is 10 long, 10 wide).
        heads = browser.DRIVER.execute_script("""
            return [...document.querySelectorAll('#list-drawing path[marker-end]')].map((path) => {
                const length = path.getTotalLength();
                const end = path.getPointAtLength(length);
                const before = path.getPointAtLength(length - 1);
                return [end.x, end.y, end.x - before.x, end.y - before.y];
            });""")
        self.assertEqual(len(heads), 5, "head, three links and tail")
        samples = [(int(x - 6 * dx + side * dy), int(y - 6 * dy - side * dx))
                   for x, y, dx, dy in heads for side in (2.5, -2.5)]
        button("Export SVG").click()
        downloads.take("linked-list.svg")
        svg = os.path.join(downloads.folder, "linked-list.svg")
        width, height = (int(float(ElementTree.parse(svg).getroot().get(name)))
                         for name in ("width", "height"))

        shots = browser.ARGUMENTS.screenshots
        shutil.copy(svg, os.path.join(shots, "exported.svg"))
        browser.DRIVER.set_window_size(width + 100, height + 200)
        browser.DRIVER.get("file://" + svg)
        shot = browser.DRIVER.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "clip": {"x": 0, "y": 0, "width": width, "height": height,
                                      "scale": 1}})
        pngs = {"chromium": os.path.join(shots, "exported-svg-chromium.png")}
        with open(pngs["chromium"], "wb") as file:
            file.write(base64.b64decode(shot["data"]))
        for tool, command in RENDERERS.items():
            pngs[tool] = os.path.join(shots, "exported-svg-%s.png" % tool)
            subprocess.run(command(svg, pngs[tool]), check=True, timeout=60)
        pixels = {name: grey_pixels(png, width, height) for name, png in pngs.items()}
        near = {name: ink_near(grey, width, height) for name, grey in pixels.items()}
        for tool in pixels:
            with self.subTest(renderer=tool):
                unlike = [(x, y) for x, y in samples if pixels[tool][y * width + x] >= INK]
                self.assertEqual(unlike, [], "no arrowhead there")
                if tool == "chromium":
                    continue
                # Ink where Chromium has none (a stray square), or none where
                # it has some (an arrowhead, a box or a word left out).
                stray = ink_outside(pixels[tool], near["chromium"], width)
                missing = ink_outside(pixels["chromium"], near[tool], width)
                self.assertLess(len(stray), 10, "ink only in %s's, at %s" % (tool, stray[:20]))
                self.assertLess(len(missing), 10, "ink only in Chromium's, at %s" % missing[:20])


class CopyLink(PageTestCase):
    SESSION = ["head 1", "tail 2 ", "# café & 100%", "at 3 2"]

    def type_session(self):
        for line in self.SESSION:
            type_line(line)

    def decoded(self, url):
        fragment = urllib.parse.urlsplit(url).fragment
        self.assertTrue(fragment.startswith("script="), url)
        return urllib.parse.unquote(fragment[len("script="):], errors="strict").split("\n")

    def test_a_refused_clipboard_shows_the_link_selected_to_copy_by_hand(self):
        open_shared()
        self.type_session()
        browser.fake_clipboard(refuse=True)
        button("Copy link").click()
        field = browser.DRIVER.find_element(By.ID, "share-link-field")
        WebDriverWait(browser.DRIVER, 10).until(lambda driver: field.is_displayed())
        self.assertIn("did not let the page copy the link", status_text())
        self.assertEqual(self.decoded(field.get_attribute("value")), self.SESSION)
        self.assertEqual(browser.DRIVER.switch_to.active_element, field)
        self.assertEqual(browser.DRIVER.execute_script(
            "const field = arguments[0];"
            "return field.value.slice(field.selectionStart, field.selectionEnd)", field),
            field.get_attribute("value"))
        self.assertEqual(field.get_attribute("readonly"), "true")

    def test_the_link_goes_to_the_clipboard_where_the_page_may_write_it(self):
        with served_site() as origin:
            browser.DRIVER.execute_cdp_cmd("Browser.grantPermissions", {
                "origin": origin,
                "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
            open_page(url=origin + "/index.html")
            wait_shared()
            self.type_session()
            button("Copy link").click()
            WebDriverWait(browser.DRIVER, 10).until(
                lambda driver: status_text().startswith("Copied the link"))
            copied = browser.DRIVER.execute_async_script(
                "navigator.clipboard.readText().then(arguments[0])")
            self.assertEqual(copied, browser.DRIVER.current_url)
            self.assertTrue(copied.startswith(origin + "/index.html#script="), copied)
            self.assertEqual(self.decoded(copied), self.SESSION)
            self.assertFalse(browser.DRIVER.find_element(By.ID, "share-link-field").is_displayed())
            self.assertNotIn("only on this computer", status_text())

    def test_a_link_from_a_page_opened_as_a_file_is_said_to_open_only_here(self):
        # Whether the clipboard takes the link, and how the status begins.
        cases = [(False, "Copied the link to the clipboard"),
                 (True, "The browser did not let the page copy the link")]
        for refuse, start in cases:
            with self.subTest(status=start):
                open_shared()
                self.assertTrue(browser.DRIVER.current_url.startswith("file://"))
                type_line("head 1")
                browser.fake_clipboard(refuse)
                button("Copy link").click()
                WebDriverWait(browser.DRIVER, 10).until(
                    lambda driver: status_text().startswith(start))
                self.assertIn("opens only on this computer", status_text())
                self.assertIn("put the site on a web server", status_text())
                self.assertIn("docs/teaching.md", status_text())
        commands = browser.DRIVER.find_element(By.CSS_SELECTOR, "section.commands")
        commands.screenshot(os.path.join(browser.ARGUMENTS.screenshots, "page-file-link.png"))


    def test_a_link_over_2_mib_is_not_copied_and_download_script_is_offered(self):
        largest = 2 * 1024 * 1024
        downloads = browser.Downloads(self)
        folder = tempfile.mkdtemp(prefix="page-share-long-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        open_shared()
        address = len(browser.DRIVER.execute_script("return location.href.split('#')[0]"))
        for length, copied in ((largest, True), (largest + 1, False)):
            with self.subTest(length=length):
                lines = lines_for_link_length(length - address)
                name = "long-%d.txt" % length
                path = os.path.join(folder, name)
                with open(path, "w", encoding="ascii") as file:
                    file.write("".join(line + "\n" for line in lines))
                self.assertLessEqual(os.path.getsize(path), 1024 * 1024)
                open_file(path)
                self.assertEqual(len(browser.DRIVER.current_url), length)
                browser.fake_clipboard()
                button("Copy link").click()
                WebDriverWait(browser.DRIVER, 10).until(lambda driver: status_text().startswith(
                    "Copied the link" if copied else "The link is too long"))
                warning = browser.DRIVER.find_element(By.ID, "share-too-long")
                copied_link = browser.copied_link()
                if copied:
                    self.assertEqual(len(copied_link), length)
                    self.assertFalse(warning.is_displayed())
                    continue
                self.assertIsNone(copied_link)
                self.assertTrue(warning.is_displayed())
                self.assertIn("%s characters" % format(length, ","), warning.text)
                self.assertIn("2 MiB", warning.text)
                offered = browser.DRIVER.switch_to.active_element
                self.assertEqual(offered, button("Download script"))
                self.assertEqual(offered.get_attribute("aria-describedby"), "share-too-long")
                share = browser.DRIVER.find_element(By.ID, "share")
                browser.DRIVER.execute_script("arguments[0].scrollIntoView()", share)
                share.screenshot(os.path.join(browser.ARGUMENTS.screenshots,
                                              "page-link-too-long.png"))
                offered.send_keys(browser.Keys.ENTER)
                with open(path, "rb") as file:
                    self.assertEqual(downloads.take("linked-list-session.txt"), file.read())


def lines_for_link_length(length):
    """Comment lines whose script, as a fragment (#script=...), has that many
    characters: "#", "%" and a newline are each written in three, so that the
    script file is a third of the link."""
    def cost(line):
        return (3 if lines else 0) + len(urllib.parse.quote(line, safe=""))

    full = "#" + "%" * 4000
    lines = []
    left = length - len(FRAGMENT_KEY)
    while left >= cost(full) + 6:  # room for a newline and a "#" after it
        left -= cost(full)
        lines.append(full)
    rest = left - cost("#")
    lines.append("#" + "%" * (rest // 3) + "x" * (rest % 3))
    return lines


class Keyboard(PageTestCase):
    def test_the_buttons_have_their_names_and_take_the_keyboard(self):
        open_shared()
        names = [element.text for element in
                 browser.DRIVER.find_elements(By.CSS_SELECTOR, "#share button")]
        self.assertEqual(names, ["Copy link", "Download script", "Open script", "Export SVG"])
        downloads = browser.Downloads(self)
        type_line("head 6")
        browser.DRIVER.execute_script("arguments[0].focus()", button("Download script"))
        browser.webdriver.ActionChains(browser.DRIVER).send_keys(browser.Keys.ENTER).perform()
        self.assertEqual(downloads.take("linked-list-session.txt"), b"head 6\n")


if __name__ == "__main__":
    browser.main()
