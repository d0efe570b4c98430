"""Each moment of a step drawn as the step's record gives it: for a table of
steps, every frame's nodes, the nodes apart, the links, the pointers with
their owners, the sentence and the cost compared with the moments applied one
after the other to the list before the step; the playground's own moves
labelled as its own; every call of a step played; on a phone, rows of whole
nodes with short arrows; at desktop width, the code's marked line seen whole.
Run as page_browser.py says.
"""
import page_browser as browser
from page_browser import (DESKTOP, PHONE, PageTestCase, WebDriverWait, button, offered, open_page,
                          type_line)

# Keeps what the page gives the player and what it gets back, as plain data.
CAPTURE = """
    const moments = window.StepPlayer.moments;
    window.StepPlayer.moments = (step, before) => {
        const frames = moments(step, before);
        window.captured = {step, before, frames: frames.map((frame) => ({text: frame.text,
            words: frame.words, cost_text: frame.cost_text, line: frame.line,
            settled: Boolean(frame.settled)}))};
        return frames;
    };"""

# What the drawing and the text under it show now.
SHOWN = """
    const svg = document.getElementById('list-drawing');
    const boxes = (selector) => [...svg.querySelectorAll('.nodes > ' + selector)];
    return {
        nodes: boxes('g.node:not(.ghost), g.more').map((box) => box.dataset.key).sort(),
        apart: boxes('g[data-apart]:not(.ghost):not(.null)').map((box) => box.dataset.key).sort(),
        ghosts: boxes('g.ghost').map((box) => box.dataset.key).sort(),
        chain: boxes('g.node[data-position]').sort((one, two) =>
            one.dataset.position - two.dataset.position).map((box) =>
            box.querySelector('.value').textContent),
        links: [...svg.querySelectorAll('.links > g')].map((link) =>
            link.dataset.from + '->' + link.dataset.to).sort(),
        pointers: [...svg.querySelectorAll('.pointer')].map((pointer) => ({
            name: pointer.dataset.name, target: pointer.dataset.target,
            title: pointer.querySelector('title').textContent,
            label: pointer.querySelector('.handle-name').textContent,
            playground: pointer.classList.contains('playground')})),
        text: document.getElementById('event-text').textContent,
    };"""


def shown_frames(line):
    """Types the line at the slow speed, pauses it, and reads every frame from
    the first to the last with the player's buttons. Gives the frames read, and
    the step, the list before it and the player's frames that the page had."""
    browser.DRIVER.execute_script(CAPTURE)
    browser.DRIVER.execute_script("""
        const speed = document.getElementById('speed');
        speed.value = 'slow';
        speed.dispatchEvent(new Event('change'));""")
    type_line(line, settle=False)
    WebDriverWait(browser.DRIVER, 10).until(lambda driver: offered("Pause"))
    button("Pause").click()
    while offered("Step back"):
        button("Step back").click()
    shown = [browser.DRIVER.execute_script(SHOWN)]
    while offered("Step forward"):
        button("Step forward").click()
        shown.append(browser.DRIVER.execute_script(SHOWN))
    return shown, browser.DRIVER.execute_script("return window.captured")


class Scene:
    """The moments applied, written again from the record's description: the
    nodes, each next, the nodes apart and released, and the pointers."""

    def __init__(self, before):
        self.nodes = {"p%d" % (index + 1): value for index, value in enumerate(before["values"])}
        if before["more"] > 0:
            self.nodes["more"] = None
        keys = list(self.nodes)
        self.links = {key: (keys[index + 1] if index + 1 < len(keys) else None)
                      for index, key in enumerate(keys)}
        self.detached, self.released = set(), set()

    def apply(self, moment):
        for key in self.released:
            del self.nodes[key]
            self.links.pop(key, None)
        for node in moment["added"]:
            self.nodes[node["key"]] = node["value"]
            self.links[node["key"]] = None
        for link in moment["links"]:
            self.links[link["from"]] = link["to"]
        self.released = set(moment["released"])
        for key in self.released:
            self.links.pop(key, None)
        self.detached = set(moment["detached"])
        self.pointers = moment["pointers"]

    def expected(self):
        kept = set(self.nodes) - self.released
        return {
            "nodes": sorted(kept),
            "apart": sorted(self.detached & kept),
            "ghosts": sorted(self.released),
            "links": sorted("%s->%s" % (key, self.links[key] or "null") for key in kept
                            if self.links[key] != key),
            "pointers": sorted((pointer["name"], pointer["node"] or "null")
                               for pointer in self.pointers),
        }


def drawn(frame):
    return {"nodes": frame["nodes"], "apart": frame["apart"], "ghosts": frame["ghosts"],
            "links": frame["links"],
            "pointers": sorted((pointer["name"], pointer["target"])
                               for pointer in frame["pointers"])}


def four_nodes():
    for value in (4, 3, 2, 1):
        type_line("head %d" % value)


def twenty_five_nodes():
    """16 nodes drawn, then a box for the 9 more, which holds the tail."""
    type_line("\n".join("head %d" % value for value in range(25, 0, -1)))


STEPS = [  # the line, the lines that make the list before it
    ("at 5 3", four_nodes),
    ("delete 4", four_nodes),
    ("tail 7", lambda: (four_nodes(), type_line("at 9 5"))),  # the tail stays on 4
    ("clear", four_nodes),
    ("demo", lambda: None),
    ("tail 99", twenty_five_nodes),
]


class Moments(PageTestCase):
    maxDiff = None

    def check_step(self, line, before_lines):
        open_page(DESKTOP)
        before_lines()
        frames, captured = shown_frames(line)
        step = captured["step"]
        events = [event for call in step["calls"] for event in call["events"]]
        self.assertEqual(len(frames), len(events) + 2)
        self.assertEqual(len(captured["frames"]), len(frames))
        # Before the step: the list as it was, no cost yet.
        self.assertEqual(captured["frames"][0]["cost_text"], "")
        scene = Scene(captured["before"])
        for index, event in enumerate(events, start=1):
            with self.subTest(frame=index, event=event["text"]):
                shown, given = frames[index], captured["frames"][index]
                scene.apply(event["moment"])
                self.assertEqual(drawn(shown), scene.expected())
                for pointer, listed in zip(sorted(shown["pointers"], key=lambda each: (
                        each["name"], each["target"])), sorted(event["moment"]["pointers"],
                        key=lambda each: (each["name"], each["node"] or "null"))):
                    self.assertIn(listed["whose"], pointer["title"])
                    self.assertIn(listed["name"], pointer["label"])
                self.assertEqual((shown["text"], given["text"]), (event["text"], event["text"]))
                self.assertEqual(given["cost_text"], event["moment"]["cost_text"])
                # The words read this moment: each pointer, what is apart, what is released.
                for pointer in event["moment"]["pointers"]:
                    self.assertIn(pointer["name"] + " (" + pointer["whose"] + ")", given["words"])
                    # The nodes past those drawn, counted as the list before the step has them.
                    if pointer["node"] == "more":
                        self.assertIn("points to the %d more nodes" % captured["before"]["more"],
                                      given["words"])
                self.assertEqual("Apart from the chain" in given["words"],
                                 bool(scene.detached - scene.released))
                self.assertEqual("Released now" in given["words"], bool(scene.released))
        # The last moment is the list that the step leaves; then it settles.
        after = step["list"]
        if after["more"] == 0:
            self.assertEqual(frames[-2]["chain"], [str(value) for value in after["values"]])
        self.assertEqual(frames[-1]["chain"], [str(value) for value in after["values"]])
        self.assertEqual(frames[-1]["ghosts"], [])
        self.assertTrue(captured["frames"][-1]["settled"])
        self.assertEqual(captured["frames"][-1]["cost_text"], step["cost_text"])
        return frames, captured

    def test_each_frame_draws_its_moment(self):
        for line, before_lines in STEPS:
            with self.subTest(line=line):
                self.check_step(line, before_lines)

    def test_a_node_past_the_box_is_named_by_its_place(self):
        # The box stands for nodes 17 to 25, so a node after it is node 26;
        # a node put among them is drawn linked back into the box, and named
        # at no place.
        for line, said, never in [("tail 99", "points to node 26 [99]", "node 18 [99]"),
                                  ("at 99 20", "(9 more), [99], then the 9 more nodes",
                                   "node 18 [99]")]:
            with self.subTest(line=line):
                open_page(DESKTOP)
                twenty_five_nodes()
                _, captured = shown_frames(line)
                words = " ".join(frame["words"] for frame in captured["frames"])
                self.assertIn(said, words)
                self.assertNotIn(never, words)

    def test_the_playgrounds_tail_move_is_labelled_as_its_own(self):
        open_page(DESKTOP)
        four_nodes()
        frames, captured = shown_frames("delete 4")
        events = [event for call in captured["step"]["calls"] for event in call["events"]]
        moved = [index + 1 for index, event in enumerate(events)
                 if event["kind"] == "tail_off_released"]
        self.assertEqual(len(moved), 1)
        tail = next(pointer for pointer in frames[moved[0]]["pointers"]
                    if pointer["name"] == "tail")
        self.assertTrue(tail["playground"])
        self.assertTrue(tail["label"].startswith("playground:"), tail["label"])
        self.assertIn("tail (the caller's handle, moved by the playground) points to node 3 [3]",
                      captured["frames"][moved[0]]["words"])
        # The code's own moves are not.
        for frame in frames[:moved[0]]:
            self.assertFalse(any(pointer["playground"] for pointer in frame["pointers"]))

    def test_every_call_of_the_demo_plays(self):
        open_page(DESKTOP)
        frames, captured = shown_frames("demo")
        calls = captured["step"]["calls"]
        self.assertGreater(len(calls), 1)
        texts = [frame["text"] for frame in frames[1:-1]]
        start = 0
        for number, call in enumerate(calls):
            with self.subTest(call=number):
                self.assertTrue(call["events"])
                played = texts[start:start + len(call["events"])]
                self.assertEqual(played, [event["text"] for event in call["events"]])
                start += len(call["events"])


# The drawing's geometry: the links' lengths, the boxes' and the drawing's extent.
GEOMETRY = """
    const svg = document.getElementById('list-drawing');
    const width = Number(svg.getAttribute('width'));
    const lengths = [...svg.querySelectorAll('.links path')].map((path) => path.getTotalLength());
    const rects = [...svg.querySelectorAll('.nodes rect')].map((rect) => rect.getBBox());
    return {width, longest: Math.max(0, ...lengths),
            top: Math.min(...rects.map((rect) => rect.y)),
            outside: rects.filter((rect) => rect.x < 0 || rect.x + rect.width > width).length,
            rows: new Set(rects.map((rect) => rect.y)).size};"""


class Layout(PageTestCase):
    def test_a_phone_draws_rows_of_whole_nodes_with_short_arrows(self):
        open_page(PHONE)
        for value in range(12, 0, -1):
            type_line("head %d" % value)
        shown = browser.DRIVER.execute_script(GEOMETRY)
        self.assertGreater(shown["rows"], 2)
        self.assertEqual(shown["outside"], 0)
        # No arrow runs round the page: each is shorter than a box and a gap or two.
        self.assertLess(shown["longest"], 80)
        # No empty band over the list when no node is apart.
        self.assertLess(shown["top"], 20)
        # Nor in a moment of a step that has nothing apart.
        frames, _ = shown_frames("at 5 3")
        walk = next(index for index, frame in enumerate(frames) if frame["pointers"] and
                    not frame["apart"] and index > 0)
        while offered("Step back"):
            button("Step back").click()
        for _ in range(walk):
            button("Step forward").click()
        self.assertLess(browser.DRIVER.execute_script(GEOMETRY)["top"], 60)

    def test_the_marked_line_of_code_is_seen_whole(self):
        open_page(DESKTOP)
        four_nodes()
        # The longest line of the code wraps within the panel, never cut.
        longest = browser.DRIVER.execute_script("""
            const code = document.getElementById('source');
            const panel = code.getBoundingClientRect();
            const line = [...code.querySelectorAll('.source-line code')].find((each) =>
                each.textContent.includes('for (int links = position - 2;'));
            const box = line.getBoundingClientRect();
            return {inside: box.left >= panel.left && box.right <= panel.right,
                    sideways: code.scrollWidth > code.clientWidth};""")
        self.assertEqual(longest, {"inside": True, "sideways": False})
        shown_frames("at 5 3")
        while offered("Step back"):
            button("Step back").click()
        marked = []
        while offered("Step forward"):
            button("Step forward").click()
            marked.append(browser.DRIVER.execute_script("""
                const code = document.getElementById('source');
                const line = code.querySelector('[aria-current] code');
                if (!line) return null;
                const panel = code.getBoundingClientRect();
                const box = line.getBoundingClientRect();
                return {text: line.textContent, inside: box.left >= panel.left &&
                    box.right <= panel.right && box.top >= panel.top &&
                    box.bottom <= panel.bottom};"""))
        marked = [line for line in marked if line]
        self.assertGreater(len(marked), 3)
        for line in marked:
            self.assertTrue(line["inside"], line["text"])

if __name__ == "__main__":
    browser.main()
