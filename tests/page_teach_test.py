"""The page as it teaches: each step played beside the list's code (the line it
runs, the pointers it moves, a new node apart, a changed link, a released
node's ghost), its cost, the demo step by step, errors at the command line,
the player's controls and keys, the timeline, pasted scripts, the log's limit,
its text alternatives and screenshots of a step in mid-play. Run as
page_browser.py says.
"""
import os
import re

import page_browser as browser
from page_browser import (DESKTOP, PHONE, RELEASE, By, Keys, PageTestCase, Select, WebDriverWait,
                          button, command_line, drawing, offered, open_page, status_text,
                          type_line, wait_settled, webdriver)

SIZES = {"desktop": DESKTOP, "phone": PHONE}
SOURCE_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "list",
                           "linked_list.cpp")

# What the drawing and the code beside it show now.
FRAME_SCRIPT = """
    const svg = document.getElementById('list-drawing');
    const marked = document.querySelectorAll('#source [aria-current]');
    const places = {};
    for (const node of svg.querySelectorAll('.nodes > .node')) {
        const box = node.querySelector('rect');
        if (/^p[0-9]+$/.test(node.dataset.key)) {
            places[node.dataset.key] = [box.getAttribute('x'), box.getAttribute('y')];
        }
    }
    // What a reader could not read: a pointer or a release line that runs
    // off the drawing, a name or release line that another pointer, release
    // line or link crosses, and a link drawn through a box that it does not
    // start from.
    const width = Number(svg.getAttribute('width'));
    const clipped = [...svg.querySelectorAll('.pointer, .release-text')].filter((shape) => {
        const box = shape.getBBox();
        return box.x < 0 || box.x + box.width > width;
    }).map((shape) => shape.dataset.name || shape.textContent);
    const meets = (a, b) => a.x + 1 < b.x + b.width && b.x < a.x + a.width - 1 &&
        a.y + 1 < b.y + b.height && b.y < a.y + a.height - 1;
    const drawn = [
        ...[...svg.querySelectorAll('.pointer')].map((pointer) => ({name: pointer.dataset.name,
            text: pointer.querySelector('.handle-name'), shapes: [...pointer.children]})),
        ...[...svg.querySelectorAll('.release-text')].map((text) => ({
            name: 'the release line of ' + text.parentNode.querySelector('.value').textContent,
            text, shapes: [text]})),
        // A link with turns is its straight pieces: its whole box would take
        // in what lies between them.
        ...[...svg.querySelectorAll('.links path')].map((path) => ({name: 'a link',
            text: null, shapes: pieces(path)})),
    ];
    function pieces(path) {
        const corners = [];
        for (const [, command, first, second] of path.getAttribute('d').matchAll(
            /([MHV])\s*(-?[0-9.]+)(?:,(-?[0-9.]+))?/g)) {
            const last = corners[corners.length - 1];
            if (command === 'M') corners.push([Number(first), Number(second)]);
            else if (command === 'H') corners.push([Number(first), last[1]]);
            else corners.push([last[0], Number(first)]);
        }
        return corners.slice(1).map(([x, y], index) => {
            const [fromX, fromY] = corners[index];
            const box = {x: Math.min(x, fromX), y: Math.min(y, fromY),
                width: Math.abs(x - fromX), height: Math.abs(y - fromY)};
            return {getBBox: () => box};
        });
    }
    const overlaps = [];
    for (const named of drawn.filter((each) => each.text)) {
        const box = named.text.getBBox();
        for (const other of drawn) {
            if (other !== named && other.shapes.some((shape) => meets(box, shape.getBBox()))) {
                overlaps.push(named.name + ' crossed by ' + other.name);
            }
        }
    }
    const boxes = [...svg.querySelectorAll('.nodes > g')].map((node) => ({
        key: node.dataset.key, box: node.querySelector('rect').getBBox()}));
    const inside = (box, x, y) => x >= box.x && x <= box.x + box.width && y >= box.y &&
        y <= box.y + box.height;
    const crossings = [];
    const links = [];
    for (const link of svg.querySelectorAll('.links path')) {
        const points = [];
        for (const [, command, first, second] of link.getAttribute('d').matchAll(
            /([MHV])\s*(-?[0-9.]+)(?:,(-?[0-9.]+))?/g)) {
            const last = points[points.length - 1];
            if (command === 'M') points.push([Number(first), Number(second)]);
            if (command === 'H') points.push([Number(first), last[1]]);
            if (command === 'V') points.push([last[0], Number(first)]);
        }
        const from = boxes.find(({box}) => inside(box, ...points[0]));
        const end = points[points.length - 1];
        const to = boxes.find(({box}) => inside({x: box.x - 4, y: box.y - 4,
            width: box.width + 8, height: box.height + 8}, ...end));
        links.push((from ? from.key : '?') + '->' + (to ? to.key : '?'));
        for (let index = 1; index < points.length; index += 1) {
            const [[x1, y1], [x2, y2]] = [points[index - 1], points[index]];
            const segment = {x: Math.min(x1, x2), y: Math.min(y1, y2),
                width: Math.abs(x2 - x1), height: Math.abs(y2 - y1)};
            for (const {key, box} of boxes) {
                const through = segment.x < box.x + box.width - 1 &&
                    box.x + 1 < segment.x + segment.width + (segment.width ? 0 : 1) &&
                    segment.y < box.y + box.height - 1 &&
                    box.y + 1 < segment.y + segment.height + (segment.height ? 0 : 1);
                if (through && (!from || key !== from.key)) {
                    crossings.push((from ? from.key : '?') + ' through ' + key);
                }
            }
        }
    }
    const chainTop = Math.min(...[...svg.querySelectorAll('.nodes > .node:not(.new-node) rect')]
        .map((box) => Number(box.getAttribute('y'))));
    return {
        line: marked.length ? Number(marked[0].dataset.line) : 0,
        marked: marked.length,
        pointers: Object.fromEntries([...svg.querySelectorAll('.pointer')].map(
            (pointer) => [pointer.dataset.name, pointer.dataset.target])),
        new_nodes: [...svg.querySelectorAll('.new-node')].map((node) => ({
            value: node.querySelector('.value').textContent,
            apart: Number(node.querySelector('rect').getAttribute('y')) +
                Number(node.querySelector('rect').getAttribute('height')) < chainTop})),
        changed: svg.querySelectorAll('.link.changed').length,
        ghosts: [...svg.querySelectorAll('.ghost')].map((ghost) => ({
            value: ghost.querySelector('.value').textContent,
            text: (ghost.querySelector('.release-text') || {}).textContent})),
        places,
        values: [...svg.querySelectorAll('.nodes > .node:not(.ghost):not(.new-node) .value')]
            .map((value) => value.textContent),
        positions: [...svg.querySelectorAll('text.position')].map((text) => text.textContent),
        counter: document.getElementById('event-counter').textContent,
        links, clipped, overlaps, crossings,
    };"""


def frame():
    return browser.DRIVER.execute_script(FRAME_SCRIPT)


def choose_speed(name):
    Select(browser.DRIVER.find_element(By.ID, "speed")).select_by_visible_text(name)


def run_lines(*lines):
    for line in lines:
        type_line(line)


def make_list(*values):
    """Builds the list with the values in order, at once."""
    run_lines(*["head %s" % value for value in reversed(values)])


def busy():
    return browser.DRIVER.execute_script("return document.body.dataset.busy === 'true'")


def start_slow_step(line):
    """Types the line at the slow speed and pauses its step once it plays."""
    choose_speed("Slow")
    type_line(line, settle=False)
    WebDriverWait(browser.DRIVER, 10).until(lambda driver: offered("Pause"))
    button("Pause").click()


def step_frames(line):
    """Every moment of the line's step, from before it to after it, by the
    player's buttons; leaves the player at the last one."""
    start_slow_step(line)
    while offered("Step back"):
        button("Step back").click()
    frames = [frame()]
    while offered("Step forward"):
        button("Step forward").click()
        frames.append(frame())
    return frames


def step_back_to(index, frames):
    for _ in range(len(frames) - 1 - index):
        button("Step back").click()


def source_lines():
    return browser.DRIVER.execute_script("""
        return [...document.querySelectorAll('#source .source-line')].map(
            (line) => [Number(line.dataset.line), line.querySelector('code').textContent]);""")


def line_of(statement, after=None):
    """The line number of the first line shown that holds the statement, after
    the first line that holds `after`, if given."""
    lines = source_lines()
    start = 0
    if after:
        start = next(index for index, (_, code) in enumerate(lines) if after in code)
    return next(number for number, code in lines[start:] if code.strip() == statement)


def session_values():
    """The values of the session's own list, asked of the module."""
    return [str(value) for value in browser.DRIVER.execute_script("""
        const module = window.playgroundModule;
        return JSON.parse(module.UTF8ToString(module._page_list())).values;""")]


def demo_lines():
    return browser.DRIVER.execute_script("""
        const module = window.playgroundModule;
        return JSON.parse(module.UTF8ToString(module._page_demo()));""")


def step_prompts():
    """The prompt line of each step in the log."""
    return browser.DRIVER.execute_script("""
        return [...document.querySelectorAll('#log .step')].map(
            (step) => step.querySelector('.line').textContent);""")


def paste(text):
    browser.DRIVER.execute_script("""
        const data = new DataTransfer();
        data.setData('text/plain', arguments[0]);
        document.getElementById('command').dispatchEvent(new ClipboardEvent('paste',
            {clipboardData: data, bubbles: true, cancelable: true}));""", text)


def press_alt(key):
    webdriver.ActionChains(browser.DRIVER).key_down(Keys.ALT).send_keys(key).key_up(
        Keys.ALT).perform()


def timeline_count():
    return int(browser.DRIVER.find_element(By.ID, "timeline-range").get_attribute("max"))


def choose_past(number):
    """Chooses the command in the timeline by its slider."""
    browser.DRIVER.execute_script("""
        const range = document.getElementById('timeline-range');
        range.value = arguments[0];
        range.dispatchEvent(new Event('input', {bubbles: true}));""", number)


def cost_text():
    return browser.DRIVER.find_element(By.ID, "cost").text


def watch(element_id):
    """Records the element's text at each change that an observer sees."""
    browser.DRIVER.execute_script("""
        window.seenTexts = [];
        const element = document.getElementById(arguments[0]);
        new MutationObserver(() => window.seenTexts.push(element.textContent)).observe(
            element, {childList: true, characterData: true, subtree: true});""", element_id)


def seen_texts():
    return browser.DRIVER.execute_script("return window.seenTexts")


def save_screenshot(name, size_name, element_id, block="start"):
    """Saves the screen with the element scrolled into view, once the
    pointers have stopped gliding."""
    browser.DRIVER.execute_script(
        "document.getElementById(arguments[0]).scrollIntoView({block: arguments[1]})",
        element_id, block)
    WebDriverWait(browser.DRIVER, 10).until(lambda driver: driver.execute_script(
        "return document.getAnimations().every((each) => each.playState !== 'running')"))
    browser.DRIVER.save_screenshot(os.path.join(
        browser.ARGUMENTS.screenshots, "page-%s-%s.png" % (name, size_name)))


def assert_readable(test, frames):
    """Nothing in any moment is cut off, drawn over a name, or linked through a box."""
    problems = {}
    for index, shown in enumerate(frames):
        found = shown["clipped"] + shown["overlaps"] + shown["crossings"]
        if found:
            problems["moment %d, %s" % (index, shown["counter"])] = found
    test.assertEqual(problems, {})


def assert_settled(test, shown, values, tail):
    """The usual picture of a list: its chain, its positions and its two handles."""
    test.assertEqual(shown["values"], values)
    test.assertEqual(shown["positions"], [str(number) for number in range(1, len(values) + 1)])
    test.assertEqual(shown["pointers"], {"head": "p1" if values else "null", "tail": tail})
    test.assertEqual((shown["new_nodes"], shown["changed"], shown["line"]), ([], 0, 0))


class LessonTestCase(PageTestCase):
    maxDiff = None  # the moments' problems are read in full


class SourceView(LessonTestCase):
    def test_the_code_is_the_files_own_lines_without_its_trace_points(self):
        with open(SOURCE_FILE, encoding="utf-8") as source:
            file_lines = source.read().splitlines()
        for size_name, size in SIZES.items():
            with self.subTest(size=size_name):
                open_page(size)
                shown = source_lines()
                self.assertGreater(len(shown), 100)
                self.assertEqual([number for number, _ in shown],
                                 sorted({number for number, _ in shown}))
                for number, code in shown:
                    self.assertEqual(code, file_lines[number - 1], number)
                    self.assertNotIn("TRACE", code, number)
                self.assertTrue(browser.DRIVER.find_element(By.ID, "source").is_displayed())
        # On a wide screen the code stands beside the drawing, not under it.
        open_page(DESKTOP)
        beside = browser.DRIVER.execute_script("""
            const drawing = document.getElementById('drawing').getBoundingClientRect();
            const source = document.getElementById('source').getBoundingClientRect();
            return source.left >= drawing.right && source.top < drawing.bottom;""")
        self.assertTrue(beside)


class Stepping(LessonTestCase):
    def test_an_insertion_walks_allocates_and_links_beside_its_lines(self):
        open_page(DESKTOP)
        make_list(1, 2, 3, 4)
        frames = step_frames("at 5 3")
        walk_start = line_of("Node* predecessor = head;")
        walk_step = line_of("predecessor = predecessor->next.get();")
        walk_end = walk_step + 2  # the brace that ends the loop, where it stops
        predecessor_set = line_of("Node* const predecessor = predecessor_of(head, position);")
        allocation = line_of("auto node = std::make_unique<Node>(value);",
                             after="void insert_at_postion")
        new_link = line_of("node->next = std::move(predecessor->next);")
        old_link = line_of("predecessor->next = std::move(node);")
        self.assertEqual([shown["line"] for shown in frames],
                         [0, walk_start, walk_step, walk_end, predecessor_set, allocation,
                          new_link, old_link, 0])
        self.assertTrue(all(shown["marked"] == (1 if shown["line"] else 0) for shown in frames))

        before, started, moved, stopped, _, allocated, linked_new, linked_old, after = frames
        self.assertEqual(started["pointers"]["predecessor"], "p1")
        self.assertEqual(moved["pointers"]["predecessor"], "p2")
        self.assertEqual(stopped["pointers"]["predecessor"], "p2")
        # The new node stands apart from the chain until a link takes it.
        self.assertEqual(allocated["new_nodes"], [{"value": "5", "apart": True}])
        self.assertEqual(allocated["changed"], 0)
        self.assertEqual((linked_new["changed"], linked_old["changed"]), (2, 1))
        # A move leaves the next that it took from null until it is given the
        # new node, and the rest of the list hangs from the new node alone.
        self.assertIn("p2->p3", allocated["links"])
        self.assertNotIn("n1->p3", allocated["links"])
        self.assertIn("n1->p3", linked_new["links"])
        self.assertNotIn("p2->p3", linked_new["links"])
        self.assertIn("p2->n1", linked_old["links"])
        self.assertNotIn("p2->p3", linked_old["links"])
        for shown in frames[:-1]:
            self.assertEqual(shown["ghosts"], [])
        assert_settled(self, after, ["1", "2", "5", "3", "4"], "p5")

        # Stepping back and forth moves the marked line with the moments.
        button("Step back").click()
        self.assertEqual(frame()["line"], old_link)
        button("Step back").click()
        self.assertEqual(frame()["line"], new_link)
        button("Step forward").click()
        self.assertEqual(frame()["line"], old_link)
        # Play goes on from there to the end.
        choose_speed("Fast")
        button("Play").click()
        wait_settled()
        assert_settled(self, frame(), ["1", "2", "5", "3", "4"], "p5")
        self.assertEqual(session_values(), ["1", "2", "5", "3", "4"])
        assert_readable(self, frames)

    def test_a_released_node_is_a_ghost_at_its_release(self):
        cases = [  # line, the list after it, its tail, the values released in order
            ("delete 2", ["1", "3"], "p2", ["2"]),
            ("delete 1", ["2", "3"], "p2", ["1"]),
            ("delete 3", ["1", "2"], "p2", ["3"]),
            ("clear", [], "null", ["3", "2", "1"]),
        ]
        for line, values, tail, released in cases:
            with self.subTest(line=line):
                open_page(DESKTOP)
                make_list(1, 2, 3)
                frames = step_frames(line)
                ghosts = [[ghost["value"] for ghost in shown["ghosts"]] for shown in frames]
                for value in released:
                    showing = [index for index, shown in enumerate(ghosts) if value in shown]
                    self.assertEqual(len(showing), 1, ghosts)
                    ghost = next(ghost for ghost in frames[showing[0]]["ghosts"]
                                 if ghost["value"] == value)
                    self.assertEqual(ghost["text"], (RELEASE + value).strip())
                self.assertEqual(frames[-1]["values"], values)
                self.assertEqual(frames[-1]["pointers"],
                                 {"head": "p1" if values else "null", "tail": tail})
                assert_readable(self, frames)

    def test_the_cost_says_what_the_step_did_and_its_order_in_words(self):
        cases = [  # the list before, the line, its figures, its order in words
            ([], "head 1", (0, 1, 0), "constant time"),
            ([1, 2, 3, 4], "at 5 3", (1, 1, 0), "a walk"),
            ([1, 2, 3, 4], "display", (4, 0, 0), "a walk"),
            ([1, 2, 3], "delete 3", (1, 0, 1), "a walk"),
            ([1, 2, 3], "delete 1", (0, 0, 1), "constant time"),
        ]
        open_page(DESKTOP)
        for values, line, (links, allocated, released), order in cases:
            with self.subTest(line=line):
                run_lines("clear")
                make_list(*values)
                type_line(line)
                self.assertRegex(cost_text(), "^" + re.escape(
                    "links followed %d · nodes allocated %d · released %d" %
                    (links, allocated, released)) + " " + re.escape(order))


class Demo(LessonTestCase):
    def test_the_demo_button_runs_each_line_as_a_step_of_its_own(self):
        script = ["head 10", "tail 22", "tail 32", "at 1 2", "display", "delete 3", "display"]
        for before, cleared in (([], False), ([7], True)):
            with self.subTest(list=before):
                open_page(DESKTOP)
                make_list(*before)
                # The module gives the lines to run now: clear first only on a list.
                expected = (["clear"] if cleared else []) + script
                self.assertEqual(demo_lines(), expected)
                steps_before = len(step_prompts())
                count_before = timeline_count()
                button("Run the demo").click()
                wait_settled()
                self.assertEqual(step_prompts()[steps_before:],
                                 ["> " + line for line in expected])
                self.assertEqual(timeline_count(), count_before + len(expected))
                self.assertEqual(drawing()["values"], ["10", "1", "32"])

    def test_the_demo_plays_every_step_one_after_the_other(self):
        open_page(DESKTOP)
        make_list(7)
        choose_speed("Fast")
        browser.DRIVER.execute_script("""
            window.playedSteps = [];
            const counter = document.getElementById('event-counter');
            new MutationObserver(() => {
                const prompts = document.querySelectorAll('#log .step .line-prompt');
                const newest = prompts[prompts.length - 1].textContent;
                if (counter.textContent.startsWith('Event 1 of') &&
                    window.playedSteps[window.playedSteps.length - 1] !== newest) {
                    window.playedSteps.push(newest);
                }
            }).observe(counter, {childList: true, characterData: true, subtree: true});""")
        watch("announcer")
        expected = demo_lines()
        self.assertEqual(expected[0], "clear")
        button("Run the demo").click()
        wait_settled(timeout=120)
        # One announcement for each step, in order, whatever its moments.
        self.assertEqual([text.split(":")[0] for text in seen_texts()], expected)
        self.assertEqual(browser.DRIVER.execute_script("return window.playedSteps"),
                         ["> " + line for line in expected])


class LineErrors(LessonTestCase):
    def test_a_rejected_line_shows_its_error_at_the_command_line(self):
        cases = ["frobnicate 3", "head", "at 5", "delete two", "head 2147483648"]
        open_page(PHONE)
        for line in cases:
            with self.subTest(line=line):
                type_line(line)
                error = browser.DRIVER.find_element(By.ID, "command-error")
                self.assertTrue(error.is_displayed())
                self.assertRegex(error.text, r"^list_playground: line \d+: ")
                self.assertEqual(command_line().get_attribute("aria-invalid"), "true")
                self.assertIn("command-error",
                              command_line().get_attribute("aria-describedby").split())
                reason = re.sub(r"^list_playground: line \d+: ", "", error.text)
                self.assertIn(reason, status_text())
                self.assertNotEqual(reason, "")
                # Beside the command line, on screen with it.
                place = browser.DRIVER.execute_script("""
                    const error = document.getElementById('command-error')
                        .getBoundingClientRect();
                    const input = document.getElementById('command').getBoundingClientRect();
                    return {top: error.top, bottom: error.bottom, gap: error.top - input.bottom,
                            inputTop: input.top, height: window.innerHeight};""")
                self.assertGreaterEqual(place["inputTop"], 0, place)
                self.assertLessEqual(place["bottom"], place["height"], place)
                self.assertLess(place["gap"], 48, place)
                # Typing the next line takes the error away.
                command_line().send_keys("h")
                self.assertFalse(error.is_displayed())
                self.assertIsNone(command_line().get_attribute("aria-invalid"))
                command_line().clear()


class Controls(LessonTestCase):
    def test_the_speeds_and_instant_shows_the_end_at_once(self):
        open_page(DESKTOP, speed=None)
        options = Select(browser.DRIVER.find_element(By.ID, "speed")).options
        self.assertEqual([option.text for option in options], ["Slow", "Normal", "Fast", "Instant"])
        self.assertEqual(browser.DRIVER.find_element(By.ID, "speed").get_attribute("value"),
                         "normal")
        make_list(1, 2, 3, 4)
        choose_speed("Instant")
        type_line("at 5 3", settle=False)
        self.assertFalse(busy())
        assert_settled(self, frame(), ["1", "2", "5", "3", "4"], "p5")

    def test_less_motion_asked_for_starts_at_instant(self):
        browser.DRIVER.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [
            {"name": "prefers-reduced-motion", "value": "reduce"}]})
        self.addCleanup(browser.DRIVER.execute_cdp_cmd, "Emulation.setEmulatedMedia",
                        {"features": []})
        open_page(DESKTOP, speed=None)
        self.assertEqual(browser.DRIVER.find_element(By.ID, "speed").get_attribute("value"),
                         "instant")
        type_line("head 1", settle=False)
        self.assertFalse(busy())

    def test_a_playing_step_ends_at_once_when_asked(self):
        ways = {
            "typing": lambda: command_line().send_keys("d"),
            "Instant": lambda: choose_speed("Instant"),
            "Escape": lambda: command_line().send_keys(Keys.ESCAPE),
        }
        for name, finish in ways.items():
            with self.subTest(way=name):
                open_page(DESKTOP)
                make_list(1, 2, 3, 4)
                choose_speed("Slow")
                type_line("at 5 3", settle=False)
                self.assertTrue(busy())
                finish()
                self.assertFalse(busy())
                assert_settled(self, frame(), ["1", "2", "5", "3", "4"], "p5")

    def test_alt_keys_play_pause_and_step(self):
        open_page(DESKTOP)
        make_list(1, 2, 3, 4)
        choose_speed("Slow")
        type_line("at 5 3", settle=False)
        press_alt("p")
        self.assertFalse(busy())
        self.assertTrue(offered("Play"))
        while offered("Step back"):
            press_alt(",")
        self.assertEqual(frame()["counter"], "Before the step")
        press_alt(".")
        press_alt(".")
        self.assertEqual(frame()["line"], line_of("predecessor = predecessor->next.get();"))
        press_alt(",")
        self.assertEqual(frame()["line"], line_of("Node* predecessor = head;"))
        press_alt("p")
        self.assertTrue(busy())
        command_line().send_keys(Keys.ESCAPE)
        self.assertFalse(busy())
        assert_settled(self, frame(), ["1", "2", "5", "3", "4"], "p5")

        # The help lists the keys, and the buttons name theirs.
        keys = browser.DRIVER.execute_script("""
            return [...document.querySelectorAll('details tr')].map(
                (row) => row.cells[0].textContent.replace(/\\s+/g, ''));""")
        for listed in ("Alt+P", "Alt+,andAlt+.", "Escape"):
            self.assertIn(listed, keys)
        for name, shortcut in (("Play", "Alt+P"), ("Pause", "Alt+P"), ("Step back", "Alt+,"),
                               ("Step forward", "Alt+.")):
            self.assertEqual(button(name).get_attribute("aria-keyshortcuts"), shortcut)


class Timeline(LessonTestCase):
    LINES = ["head 1", "head 2", "tail 3", "delete 1"]
    AFTER = {  # command number: the list after it, its cost
        1: (["1"], "links followed 0 · nodes allocated 1 · released 0"),
        2: (["2", "1"], "links followed 0 · nodes allocated 1 · released 0"),
        3: (["2", "1", "3"], "links followed 0 · nodes allocated 1 · released 0"),
    }

    def test_a_past_command_shows_its_list_read_only_and_continues_from_there(self):
        for number, (values, cost) in self.AFTER.items():
            with self.subTest(command=number):
                open_page(DESKTOP)
                run_lines(*self.LINES)
                browser.DRIVER.find_element(
                    By.CSS_SELECTOR, "#timeline-commands button[data-number='%d']" % number
                ).click()
                self.assertEqual(drawing()["values"], values)
                self.assertTrue(cost_text().startswith(cost), cost_text())
                self.assertIn(", ".join(values),
                              browser.DRIVER.find_element(By.ID, "drawing-words").text)
                self.assertEqual(session_values(), ["1", "3"])  # read-only

                button("Back to now").click()
                self.assertEqual(drawing()["values"], ["1", "3"])
                choose_past(number)
                self.assertEqual(drawing()["values"], values)
                button("Continue from here").click()
                wait_settled()
                self.assertEqual(session_values(), values)
                self.assertEqual(drawing()["values"], values)
                self.assertEqual(timeline_count(), number)
                type_line("tail 9")
                self.assertEqual(session_values(), values + ["9"])
                self.assertEqual(timeline_count(), number + 1)

    def test_typing_while_a_past_command_is_shown_runs_on_the_session_as_it_is(self):
        open_page(DESKTOP)
        run_lines(*self.LINES)
        choose_past(2)
        type_line("tail 9")
        self.assertEqual(session_values(), ["1", "3", "9"])
        self.assertEqual(drawing()["values"], ["1", "3", "9"])
        self.assertEqual(timeline_count(), len(self.LINES) + 1)


    def test_a_past_step_plays_again_from_its_record_on_the_list_before_it(self):
        open_page(DESKTOP)
        run_lines(*self.LINES)
        choose_past(3)
        choose_speed("Slow")
        button("Play this step").click()
        self.assertTrue(busy())
        press_alt("p")
        while offered("Step back"):
            press_alt(",")
        self.assertEqual(frame()["counter"], "Before the step")
        self.assertEqual(drawing()["values"], ["2", "1"])
        while offered("Step forward"):
            press_alt(".")
        self.assertEqual(drawing()["values"], ["2", "1", "3"])
        self.assertEqual(session_values(), ["1", "3"])  # no session ran it
        self.assertEqual(timeline_count(), len(self.LINES))
        command_line().send_keys(Keys.ESCAPE)
        self.assertEqual(drawing()["values"], ["1", "3"])


class Paste(LessonTestCase):
    def test_a_pasted_script_runs_line_by_line(self):
        for text in ("head 1\nhead 2\ntail 3\n", "head 1\r\nhead 2\r\ntail 3"):
            with self.subTest(text=text):
                open_page(DESKTOP)
                paste(text)
                wait_settled()
                self.assertEqual(step_prompts(), ["> head 1", "> head 2", "> tail 3"])
                self.assertEqual(drawing()["values"], ["2", "1", "3"])
                self.assertEqual(session_values(), ["2", "1", "3"])
                self.assertEqual(command_line().get_attribute("value"), "")


class LogLimit(LessonTestCase):
    def assert_trimmed_to_the_last_thousand(self, last_prompt):
        prompts = step_prompts()
        self.assertEqual(len(prompts), 1000)
        self.assertEqual(prompts[-1], last_prompt)
        notices = browser.DRIVER.find_elements(By.CSS_SELECTOR, "#log > .trimmed")
        self.assertEqual(len(notices), 1)
        self.assertRegex(notices[0].text, r"^\d+ earlier steps were trimmed")
        self.assertTrue(browser.DRIVER.execute_script(
            "return document.getElementById('log').firstElementChild.classList.contains('trimmed')"))

    def test_the_log_keeps_the_last_thousand_steps(self):
        open_page(DESKTOP)
        paste("head 1\ndelete 1\n" * 505)
        wait_settled(timeout=300)
        self.assert_trimmed_to_the_last_thousand("> delete 1")
        self.assertTrue(browser.DRIVER.find_element(By.CSS_SELECTOR, "#log > .trimmed").text
                        .startswith("10 earlier steps were trimmed"))
        self.assertEqual(timeline_count(), 1010)
        # A replay of a long session keeps the same limit.
        choose_past(1005)
        button("Continue from here").click()
        wait_settled(timeout=300)
        self.assertEqual(timeline_count(), 1005)
        self.assert_trimmed_to_the_last_thousand(
            "Continued from command 1005; the commands after it were dropped.")


class Accessible(LessonTestCase):
    def active(self):
        return browser.DRIVER.switch_to.active_element.get_attribute("id")

    def tab_to(self, element_id, most=60):
        for _ in range(most):
            if self.active() == element_id:
                return
            webdriver.ActionChains(browser.DRIVER).send_keys(Keys.TAB).perform()
        self.fail("Tab never reached #" + element_id)

    def test_the_demo_and_the_player_work_by_keyboard_alone(self):
        open_page(DESKTOP)
        self.tab_to("demo-button")
        webdriver.ActionChains(browser.DRIVER).send_keys(Keys.ENTER).perform()
        wait_settled()
        self.assertEqual(drawing()["values"], ["10", "1", "32"])
        self.tab_to("play-button")
        order = [self.active()]
        for _ in range(4):
            webdriver.ActionChains(browser.DRIVER).send_keys(Keys.TAB).perform()
            order.append(self.active())
        self.assertEqual(order, ["play-button", "pause-button", "back-button", "forward-button",
                                 "speed"])
        webdriver.ActionChains(browser.DRIVER).key_down(Keys.SHIFT).send_keys(
            Keys.TAB, Keys.TAB).key_up(Keys.SHIFT).perform()
        self.assertEqual(self.active(), "back-button")
        webdriver.ActionChains(browser.DRIVER).send_keys(Keys.ENTER).perform()
        self.assertNotEqual(frame()["line"], 0)
        self.assertTrue(frame()["counter"].startswith("Event "), frame()["counter"])
        press_alt(".")
        self.assertEqual(frame()["line"], 0)

    def test_the_drawings_words_read_the_list_and_both_handles_after_each_step(self):
        cases = [  # line, what the words must say
            ("head 1", ["1 node: 1.", "head points to node 1 (1)", "tail points to node 1 (1)"]),
            ("tail 2", ["2 nodes: 1, 2.", "head points to node 1 (1)",
                        "tail points to node 2 (2), the last node"]),
            ("at 9 3", ["3 nodes: 1, 2, 9.", "tail points to node 2 (2)", "not the last node"]),
            ("delete 1", ["2 nodes: 2, 9.", "head points to node 1 (2)",
                          "tail points to node 1 (2)"]),
            ("clear", ["empty", "head and tail are both null"]),
        ]
        open_page(DESKTOP)
        svg = browser.DRIVER.find_element(By.ID, "list-drawing")
        self.assertEqual(svg.get_attribute("aria-labelledby"), "drawing-words")
        for line, phrases in cases:
            with self.subTest(line=line):
                type_line(line)
                words = browser.DRIVER.find_element(By.ID, "drawing-words").text
                for phrase in phrases:
                    self.assertIn(phrase, words)

    def test_each_step_is_announced_once_however_many_moments_it_plays(self):
        open_page(DESKTOP)
        make_list(1, 2)
        announcer = browser.DRIVER.find_element(By.ID, "announcer")
        self.assertEqual(announcer.get_attribute("aria-live"), "polite")
        watch("announcer")
        choose_speed("Slow")
        type_line("tail 3")
        texts = seen_texts()
        self.assertEqual(len(texts), 1, texts)
        self.assertTrue(texts[0].startswith("tail 3: The list has 3 nodes: 1, 2, 3."), texts)


class Screenshots(LessonTestCase):
    def test_a_walk_paused_midway_a_ghost_and_a_past_command(self):
        stepped = {}  # the moments of each step shown, checked once every screenshot is saved
        for size_name, size in SIZES.items():
            with self.subTest(size=size_name):
                open_page(size)
                make_list(1, 2, 3, 4, 5)
                frames = stepped["at 5 4, " + size_name] = step_frames("at 5 4")
                twice = next(index for index, shown in enumerate(frames)
                             if shown["pointers"].get("predecessor") == "p3")
                step_back_to(twice, frames)
                self.assertEqual(frame()["pointers"].get("predecessor"), "p3")
                save_screenshot("midwalk", size_name, "list-heading")

                open_page(size)
                make_list(1, 2, 3)
                frames = stepped["delete 2, " + size_name] = step_frames("delete 2")
                ghost = next(index for index, shown in enumerate(frames) if shown["ghosts"])
                step_back_to(ghost, frames)
                self.assertEqual([shown["value"] for shown in frame()["ghosts"]], ["2"])
                save_screenshot("ghost", size_name, "list-heading")

                open_page(size)
                run_lines("head 10", "tail 22", "at 5 2", "delete 1")
                choose_past(2)
                self.assertEqual(drawing()["values"], ["10", "22"])
                save_screenshot("timeline", size_name, "timeline", block="end")
        for name, frames in stepped.items():
            with self.subTest(step=name):
                assert_readable(self, frames)


if __name__ == "__main__":
    browser.main()
