"""The page's figures, measured in headless Chromium: the site's size, the time
to the first drawing, a 10,000-command link replayed, the 1.1 MB links of
100,000 lines, the frame times while a step plays, and one step after 10 and
after 10,000 steps. Each is printed and kept in figures.json in the
screenshots folder; only the site's size, a limit, is asserted, since the
times depend on the machine and its load. It also saves
the frames of one step, stepped forward at the slow speed (gif-frame-NN.png),
makes them into playground-step.gif when ImageMagick's convert is at hand
(make_gif.py), and saves the page after the demo at desktop width
(page-after-demo.png). Run as page_browser.py says.
"""
import json
import os
import shutil
import statistics
import sys
import urllib.parse

from selenium.webdriver.support.ui import WebDriverWait

import make_gif
import page_browser as browser
from page_browser import By, PageTestCase, drawing, open_page, type_line, wait_settled

SITE_LIMIT = int(os.environ["SITE_LIMIT"])  # bytes, as the site's size test has it
LONG_SCRIPT_LINES = 10000
# The script's last lines, and the whole of the short one: the list 1 2 3 4 5 6.
SHORT_SCRIPT = ["head 4", "head 3", "tail 5", "at 9 2", "display", "delete 2", "head 2",
                "head 1", "tail 6", "display"]
# Typed to time one step: a node in, a node out, so that the list stays the same.
TIMED_LINES = ["head 7", "delete 1"]
TIMED_REPETITIONS = 20
FIRST_DRAWING_LOADS = 5
LONG_LINK_LOADS = 3
# The 1.1 MB link of an audit, encodeURIComponent('head 1\n'.repeat(1e5) +
# 'display\n'.repeat(100)), its last line blank; and its 100,000 heads alone,
# what the link costs when a display's record is short.
BIG_LINKS = {"big_link_ms": ("100,000 heads and 100 displays",
                             ["head 1"] * 100000 + ["display"] * 100 + [""]),
             "heads_link_ms": ("100,000 heads", ["head 1"] * 100000 + [""])}
BIG_LINK_LOADS = 3

FIGURES = {}


def record(name, value, words):
    """Prints a figure and writes all of them so far into figures.json."""
    FIGURES[name] = value
    print("%s: %s" % (name, words), file=sys.stderr)
    with open(os.path.join(browser.ARGUMENTS.screenshots, "figures.json"), "w",
              encoding="utf-8") as file:
        json.dump(FIGURES, file, indent=2, sort_keys=True)
        file.write("\n")


def spread(values):
    """The median, the lowest and the highest of the values, rounded."""
    return {"median": round(statistics.median(values), 1), "min": round(min(values), 1),
            "max": round(max(values), 1), "runs": len(values)}


def long_script():
    """LONG_SCRIPT_LINES lines: mostly short lists (a node in at the head, the
    tail and position 2, displayed, and three deleted again), then a head and
    99 tails, a long walk to insert and to delete near the end, each time
    cleared; SHORT_SCRIPT at the end."""
    part = []
    for value in range(49):
        part += ["head %d" % value, "tail %d" % (value + 1), "at %d 2" % (value + 2),
                 "display", "delete 3", "delete 1", "delete 1", "display"]
    part += ["head 0"] + ["tail %d" % value for value in range(1, 100)]
    part += ["at 7 90", "delete 95", "display", "at 8 50", "delete 2", "display", "clear"]
    lines = []
    while len(lines) < LONG_SCRIPT_LINES:
        lines += part
    return lines[:LONG_SCRIPT_LINES - len(SHORT_SCRIPT) - 1] + ["clear"] + SHORT_SCRIPT


def link(lines):
    return "#script=" + urllib.parse.quote("\n".join(lines), safe="")


def wait_link_replayed(count, timeout=300):
    """Waits until the link's replay has run, and the timeline shows its count of commands."""
    WebDriverWait(browser.DRIVER, timeout, poll_frequency=0.1).until(
        lambda driver: driver.execute_script("""
            return document.getElementById('share').getAttribute('aria-busy') !== 'true'
                && !document.body.dataset.busy
                && document.getElementById('timeline-range').max === String(arguments[0]);""",
                                            count))


def open_link(lines, speed="Instant"):
    open_page(speed=speed, fragment=link(lines))
    wait_link_replayed(len(lines))


class SiteSize(PageTestCase):
    def test_the_site_weighs_under_its_limit(self):
        site = browser.ARGUMENTS.site
        sizes = {}
        for folder, _, files in os.walk(site):
            for name in files:
                path = os.path.join(folder, name)
                sizes[os.path.relpath(path, site)] = os.path.getsize(path)
        total = sum(sizes.values())
        record("site_bytes", {"total": total, "files": dict(sorted(sizes.items()))},
               "%d bytes in all (%s)" % (total, ", ".join(
                   "%s %d" % item for item in sorted(sizes.items(), key=lambda item: -item[1]))))
        self.assertLess(total, SITE_LIMIT)


class FirstDrawing(PageTestCase):
    def test_time_to_the_first_drawing(self):
        # In a new browser, as a learner opens the page: after the 1.1 MB
        # links, the same loads took a third longer (204 ms against 146).
        browser.stop_browser()
        browser.start_browser()
        times = [open_page() for _ in range(FIRST_DRAWING_LOADS)]
        record("first_drawing_ms", spread(times),
               "median %.1f ms of %d loads (%s)" % (
                   statistics.median(times), len(times), ", ".join("%.0f" % t for t in times)))


# Notes, from the first moment of the document, when the link's replay has
# ended (nothing runs or waits, the timeline shows every command) and when the
# frame after it has been drawn.
WATCH_REPLAY = """
    window.replayEnded = null;
    window.replayDrawn = null;
    document.addEventListener('DOMContentLoaded', () => {
        const expected = String(%d);
        const ended = () => document.body.dataset.ready === 'true' && !document.body.dataset.busy
            && document.getElementById('share').getAttribute('aria-busy') !== 'true'
            && document.getElementById('timeline-range')
            && document.getElementById('timeline-range').max === expected;
        const observer = new MutationObserver(() => {
            if (!ended()) return;
            observer.disconnect();
            window.replayEnded = performance.now();
            requestAnimationFrame(() => setTimeout(() => {
                window.replayDrawn = performance.now();
            }));
        });
        observer.observe(document.body, {attributes: true, subtree: true,
            attributeFilter: ['data-ready', 'data-busy', 'aria-busy', 'max']});
    });"""


class LongLink(PageTestCase):
    def test_a_10000_command_link_replayed(self):
        lines = long_script()
        watcher = browser.DRIVER.execute_cdp_cmd(
            "Page.addScriptToEvaluateOnNewDocument",
            {"source": WATCH_REPLAY % len(lines)})["identifier"]
        self.addCleanup(browser.DRIVER.execute_cdp_cmd,
                        "Page.removeScriptToEvaluateOnNewDocument", {"identifier": watcher})
        ended, drawn = [], []
        for _ in range(LONG_LINK_LOADS):
            open_link(lines)
            WebDriverWait(browser.DRIVER, 10).until(
                lambda driver: driver.execute_script("return window.replayDrawn !== null"))
            times = browser.DRIVER.execute_script(
                "return [window.replayEnded, window.replayDrawn]")
            ended.append(times[0])
            drawn.append(times[1])
            self.assertFalse(browser.DRIVER.find_element(By.CLASS_NAME, "share-rejected")
                             .is_displayed())
            self.assertEqual(drawing()["values"], ["1", "2", "3", "4", "5", "6"])
        record("long_link_ms", {"ended": spread(ended), "drawn": spread(drawn),
                                "lines": len(lines),
                                "bytes": len(link(lines).encode())},
               "%d lines (a %d-byte fragment) replayed and drawn %.0f ms after navigation "
               "began (median of %d; ended %.0f ms)" % (
                   len(lines), len(link(lines).encode()), statistics.median(drawn),
                   len(drawn), statistics.median(ended)))


# The tasks of 50 ms or more, from the first moment of the document.
WATCH_LONG_TASKS = """
    window.longTasks = [];
    new PerformanceObserver((entries) => {
        for (const entry of entries.getEntries()) {
            window.longTasks.push([entry.startTime, entry.duration]);
        }
    }).observe({type: 'longtask', buffered: true});"""


class BigLinks(PageTestCase):
    def test_the_1_1_mb_links_of_100000_heads_with_and_without_100_displays(self):
        # The main thread's own time, which the machine's load does not lengthen.
        browser.DRIVER.execute_cdp_cmd("Performance.enable", {"timeDomain": "threadTicks"})
        self.addCleanup(browser.DRIVER.execute_cdp_cmd, "Performance.disable", {})
        for name, (words, lines) in BIG_LINKS.items():
            watchers = [browser.DRIVER.execute_cdp_cmd(
                "Page.addScriptToEvaluateOnNewDocument", {"source": source})["identifier"]
                        for source in (WATCH_REPLAY % len(lines), WATCH_LONG_TASKS)]
            runs = [self.open_big_link(lines) for _ in range(BIG_LINK_LOADS)]
            for watcher in watchers:
                browser.DRIVER.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                               {"identifier": watcher})
            figures = {figure: spread([run[figure] for run in runs]) for figure in runs[0]}
            figures["bytes"] = len(link(lines).encode())
            record(name, figures,
                   "the %d-byte link of %s: first drawing %.0f ms, replayed and drawn %.0f ms "
                   "after navigation began (medians of %d); the main thread's own time %.1f s; "
                   "%d long tasks after the first drawing, the longest %.0f ms; %d lines in the "
                   "log" % (figures["bytes"], words, figures["first_draw"]["median"],
                            figures["drawn"]["median"], len(runs),
                            figures["main_thread_s"]["median"], figures["long_tasks"]["median"],
                            figures["longest_task"]["median"], figures["log_lines"]["median"]))

    def open_big_link(self, lines):
        browser.DRIVER.get("about:blank")
        browser.DRIVER.get(browser.page_url(link(lines)))
        WebDriverWait(browser.DRIVER, 600, poll_frequency=0.2).until(
            lambda driver: driver.execute_script("return window.replayDrawn !== null"))
        run = browser.DRIVER.execute_script("""
            const start = performance.getEntriesByName('first-draw')[0].startTime;
            const tasks = window.longTasks.filter(([time, duration]) => time + duration > start)
                .map(([, duration]) => duration);
            return {first_draw: start, ended: window.replayEnded, drawn: window.replayDrawn,
                    long_tasks: tasks.length, longest_task: Math.max(0, ...tasks),
                    log_lines: document.querySelectorAll('#log .line').length};""")
        metrics = browser.DRIVER.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
        run["main_thread_s"] = next(m["value"] for m in metrics if m["name"] == "ThreadTime")
        self.assertEqual(drawing()["label"].split(":")[0], "The list has 100000 nodes")
        return run


# Records every frame's time and whether the page was at work in it, and the
# animation frames that took long (50 ms or more).
RECORD_FRAMES = """
    window.frames = [];
    window.framesRunning = true;
    window.longFrames = [];
    const loop = (time) => {
        window.frames.push({time, busy: Boolean(document.body.dataset.busy)});
        if (window.framesRunning) requestAnimationFrame(loop);
    };
    requestAnimationFrame(loop);
    new PerformanceObserver((entries) => {
        for (const entry of entries.getEntries()) {
            window.longFrames.push({duration: entry.duration, blocking: entry.blockingDuration});
        }
    }).observe({type: 'long-animation-frame'});"""


def main_thread_metrics():
    """Chromium's running totals of the main thread's work, in ms."""
    metrics = browser.DRIVER.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    wanted = {"TaskDuration": "tasks", "ScriptDuration": "scripts",
              "LayoutDuration": "layout", "RecalcStyleDuration": "style"}
    return {wanted[m["name"]]: m["value"] * 1000 for m in metrics if m["name"] in wanted}


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]


class FrameTimes(PageTestCase):
    def test_frame_times_while_a_step_plays_at_normal_speed(self):
        open_link(["head 1"] + ["tail %d" % value for value in range(2, 13)], speed="Normal")
        browser.DRIVER.execute_cdp_cmd("Performance.enable", {})
        self.addCleanup(browser.DRIVER.execute_cdp_cmd, "Performance.disable", {})
        browser.DRIVER.execute_script(RECORD_FRAMES)
        before = main_thread_metrics()
        type_line("at 5 9", settle=False)
        wait_settled()
        after = main_thread_metrics()
        frames, long_frames, events = browser.DRIVER.execute_script("""
            window.framesRunning = false;
            return [window.frames, window.longFrames,
                    document.getElementById('event-counter').textContent];""")
        self.assertEqual(drawing()["values"][8], "5")
        busy = [index for index, frame in enumerate(frames) if frame["busy"]]
        deltas = [frames[index]["time"] - frames[index - 1]["time"]
                  for index in range(busy[0] + 1, busy[-1] + 1)]
        work = {name: round(after[name] - before[name], 1) for name in after}
        figures = {"frames": len(deltas), "events": events,
                   "p50": round(percentile(deltas, 0.5), 1),
                   "p95": round(percentile(deltas, 0.95), 1),
                   "max": round(max(deltas), 1),
                   "long_animation_frames": long_frames,
                   "main_thread_ms": work,
                   "main_thread_ms_per_frame": round(work["tasks"] / len(deltas), 2)}
        record("normal_speed_frames", figures,
               "%d frames while `at 5 9` played on 12 nodes (%s): p50 %.1f ms, p95 %.1f ms, "
               "max %.1f ms; %d long animation frames; the main thread worked %.0f ms "
               "(scripts %.0f, layout %.0f, style %.0f), %.2f ms a frame" % (
                   len(deltas), events, figures["p50"], figures["p95"], figures["max"],
                   len(long_frames), work["tasks"], work["scripts"], work["layout"],
                   work["style"], figures["main_thread_ms_per_frame"]))


# Types the lines in turn by submitting the command form, and times each
# until the page is idle again, then until its layout is done as well.
TIME_STEPS = """
    const [lines, repetitions, finished] = arguments;
    const input = document.getElementById('command');
    const form = document.getElementById('command-form');
    const idle = () => new Promise((resolve) => {
        if (!document.body.dataset.busy) {
            resolve();
            return;
        }
        const observer = new MutationObserver(() => {
            if (document.body.dataset.busy) return;
            observer.disconnect();
            resolve();
        });
        observer.observe(document.body, {attributes: true, attributeFilter: ['data-busy']});
    });
    (async () => {
        const times = [];
        for (let index = 0; index < repetitions; index += 1) {
            await new Promise((resolve) => setTimeout(resolve, 30));
            input.value = lines[index % lines.length];
            const start = performance.now();
            form.requestSubmit();
            await idle();
            const ran = performance.now();
            document.getElementById('log').getBoundingClientRect();
            times.push({run: ran - start, laid_out: performance.now() - start});
        }
        finished(times);
    })();"""


def time_steps():
    times = browser.DRIVER.execute_async_script(TIME_STEPS, TIMED_LINES, TIMED_REPETITIONS)
    return {"run": spread([t["run"] for t in times]),
            "laid_out": spread([t["laid_out"] for t in times])}


class OneStep(PageTestCase):
    def test_one_step_after_10_and_after_10000_steps(self):
        browser.DRIVER.set_script_timeout(120)
        figures = {}
        for name, lines in (("after_10", SHORT_SCRIPT), ("after_10000", long_script())):
            open_link(lines)
            figures[name] = time_steps()
            self.assertEqual(drawing()["values"], ["1", "2", "3", "4", "5", "6"])
        record("one_step_ms", figures,
               "one step at Instant speed, %s and %s (run / laid out, medians of %d)" % tuple(
                   ["after %s steps: %.1f / %.1f ms" % (
                       count, figures[name]["run"]["median"], figures[name]["laid_out"]["median"])
                    for count, name in (("10", "after_10"), ("10,000", "after_10000"))] +
                   [TIMED_REPETITIONS]))


def wait_still():
    """Waits until no pointer glides any more."""
    WebDriverWait(browser.DRIVER, 10, poll_frequency=0.05).until(lambda driver: driver.execute_script(
        "return document.getAnimations().every((animation) => animation.playState !== 'running')"))


def disabled(button_id):
    return browser.DRIVER.find_element(By.ID, button_id).get_attribute("aria-disabled") == "true"


def event_counter():
    return browser.DRIVER.find_element(By.ID, "event-counter").text


class Pictures(PageTestCase):
    def test_frames_of_a_step_stepped_forward_at_the_slow_speed(self):
        shots = browser.ARGUMENTS.screenshots
        for old in make_gif.frame_files(shots):
            os.remove(old)
        open_link(["head 4", "head 3", "head 2", "head 1"], speed="Slow")
        type_line("at 5 3", settle=False)
        browser.DRIVER.find_element(By.ID, "pause-button").click()
        while not disabled("back-button"):
            browser.DRIVER.find_element(By.ID, "back-button").click()
        counters = []
        stage = browser.DRIVER.find_element(By.CLASS_NAME, "stage")
        # A screenshot of an element takes only what of it is in view.
        browser.DRIVER.execute_script("arguments[0].scrollIntoView({block: 'start'})", stage)
        while True:
            wait_still()
            counters.append(event_counter())
            stage.screenshot(os.path.join(shots, "gif-frame-%02d.png" % (len(counters) - 1)))
            if disabled("forward-button"):
                break
            browser.DRIVER.find_element(By.ID, "forward-button").click()
        events = len(counters) - 2
        self.assertEqual(counters, ["Before the step"] +
                         ["Event %d of %d" % (number, events) for number in range(1, events + 1)] +
                         ["%d events" % events])
        self.assertEqual(drawing()["values"], ["1", "2", "5", "3", "4"])
        if shutil.which("convert"):
            output = os.path.join(shots, "playground-step.gif")
            print("%s: %d frames, %d bytes" % (output, len(counters),
                                               make_gif.make_gif(shots, output)), file=sys.stderr)

    def test_the_page_after_the_demo_at_desktop_width(self):
        open_page()
        browser.DRIVER.find_element(By.ID, "demo-button").click()
        wait_settled()
        self.assertEqual(drawing()["values"], ["10", "1", "32"])
        # Shown at the speed that the page starts with, as a visitor sees it.
        browser.DRIVER.execute_script("document.getElementById('speed').value = 'normal'")
        browser.DRIVER.save_screenshot(os.path.join(browser.ARGUMENTS.screenshots,
                                                    "page-after-demo.png"))


if __name__ == "__main__":
    browser.main()
