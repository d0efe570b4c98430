#!/usr/bin/env python3
"""list_playground at a terminal: a pseudo-terminal types at it as someone
would, with libedit's line editing and history, the history file, colour
at a terminal and the picture fitted to the terminal's width.

    terminal_test.py --program <list_playground> --work <scratch dir> [unittest names]

Every wait has a deadline, so that a hang fails the test instead of
blocking it; what a program writes is kept up to OUTPUT_LIMIT bytes, so that
one that loops fails the test without filling the memory; and a program still
running when a test ends is killed with its process group. Run by CTest only
on Linux, for a program built with libedit.
"""

import argparse
import fcntl
import os
import pty
import re
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import termios
import time
import unittest

PROGRAM = ""
WORK = ""
DEADLINE = 10.0  # seconds for anything to show up
OUTPUT_LIMIT = 1 << 20  # bytes kept of what a program writes

UP = b"\x1b[A"
RIGHT = b"\x1b[C"
HOME = b"\x1b[H"
END = b"\x1b[F"
DELETE = b"\x1b[3~"
BACKSPACE = b"\x7f"
CTRL_A, CTRL_D, CTRL_E, CTRL_K = b"\x01", b"\x04", b"\x05", b"\x0b"
CTRL_L, CTRL_R, CTRL_U, CTRL_W = b"\x0c", b"\x12", b"\x15", b"\x17"
ENTER = b"\r"

# What a terminal shows: no control sequences, no carriage returns.
CONTROL = re.compile(rb"\x1b\[[0-9;?]*[ -/]*[@-~]|\x1b[()][0-9A-Za-z]|\x1b[=>]|[\r\x07\x08]")


def screen_text(data):
    return CONTROL.sub(b"", bytes(data)).decode("utf-8", "replace")


def set_columns(descriptor, columns):
    fcntl.ioctl(descriptor, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))


def environment(extra):
    """A known terminal and locale, no colour or width settings but `extra`'s,
    and a home of its own in which nothing may appear."""
    home = os.path.join(WORK, "home")
    os.makedirs(home, exist_ok=True)
    env = {"PATH": "/usr/bin:/bin", "TERM": "xterm", "LANG": "C.UTF-8", "HOME": home}
    env.update(extra)
    return env


def kill_group(pid):
    """Kills the process group that `pid` leads, if any of it is left."""
    try:
        os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


class Terminal:
    """The program on a pseudo-terminal `columns` wide."""

    running = []  # those not yet ended, for TerminalTest.tearDown

    def __init__(self, arguments=(), columns=80, env=None, before_start=None):
        self.output = bytearray()
        self.seen = 0  # what wait_for has already matched
        self.status = None
        child_env = environment(env or {})
        # The child leads a session of its own, and so a process group.
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                set_columns(0, columns)
                if before_start:
                    before_start()
                os.execve(PROGRAM, [PROGRAM, *arguments], child_env)
            finally:
                os._exit(127)
        Terminal.running.append(self)
        self.wait_for(r"^> ")
        self.wait_for_editing()

    def read(self, timeout):
        """Reads what the program wrote; False at the end of its output."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 65536)
        except OSError:  # EIO: the program has ended
            return False
        self.output += data
        if len(self.output) > OUTPUT_LIMIT:
            raise AssertionError(f"the program wrote more than {OUTPUT_LIMIT} bytes")
        return bool(data)

    def wait_for_editing(self):
        """Waits until the line editor has the terminal (no line-at-a-time
        mode): libedit shows its prompt first, and keys typed before it has
        the terminal would meet the terminal's own line editing."""
        end = time.monotonic() + DEADLINE
        while termios.tcgetattr(self.fd)[3] & termios.ICANON:
            if time.monotonic() > end:
                raise AssertionError("the line editor never took the terminal")
            time.sleep(0.01)

    def type(self, keys):
        os.write(self.fd, keys)

    def resize(self, columns):
        set_columns(self.fd, columns)

    def wait_for(self, pattern):
        """Waits until the screen shows `pattern` (a regular expression) after
        what was matched before; returns the match."""
        compiled = re.compile(pattern, re.MULTILINE)
        end = time.monotonic() + DEADLINE
        while True:
            match = compiled.search(screen_text(self.output[self.seen :]))
            if match:
                self.seen = len(self.output)
                return match
            if time.monotonic() > end or not self.read(0.1):
                raise AssertionError(
                    f"no {pattern!r} on the screen; it shows:\n{screen_text(self.output)}"
                )

    def finish(self):
        """Reads to the end and returns the exit status."""
        end = time.monotonic() + DEADLINE
        while time.monotonic() < end and self.read(0.1):
            pass
        while time.monotonic() < end:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.end()
                return os.waitstatus_to_exitcode(status)
            time.sleep(0.05)
        self.end()
        raise AssertionError(f"the program did not end; the screen:\n{screen_text(self.output)}")

    def type_until(self, line, pattern):
        """Types `line` again and again, as fast as the program reads, until
        the screen shows `pattern`, then waits until the lines typed ahead
        have run; keeps only the screen's last lines. Returns the match and
        the number of lines typed."""
        compiled = re.compile(pattern)
        keys = line + ENTER
        pending = b""
        typed = 0
        end = time.monotonic() + 30 * DEADLINE
        os.set_blocking(self.fd, False)
        try:
            while not (found := compiled.search(screen_text(self.output[-8192:]))):
                if time.monotonic() > end:
                    raise AssertionError(f"no {pattern!r} after {typed} lines; the screen "
                                         f"ends:\n{screen_text(self.output)}")
                if not pending:
                    pending = keys * 16
                    typed += 16
                readable, writable, _ = select.select([self.fd], [self.fd], [], DEADLINE)
                if readable:
                    self.output += os.read(self.fd, 1 << 16)
                    del self.output[: max(0, len(self.output) - 16384)]
                if writable:
                    try:
                        pending = pending[os.write(self.fd, pending) :]
                    except BlockingIOError:
                        pass
        finally:
            os.set_blocking(self.fd, True)
        while self.read_more(1.0):
            del self.output[: max(0, len(self.output) - 16384)]
        self.seen = 0
        return found, typed

    def read_more(self, timeout):
        """Reads what the program wrote within `timeout`; False when nothing came."""
        before = len(self.output)
        return self.read(timeout) and len(self.output) > before

    def limit_address_space(self, room):
        """Lets the program's address space grow by only `room` bytes more."""
        with open(f"/proc/{self.pid}/status", encoding="ascii") as status:
            size = next(int(line.split()[1]) for line in status if line.startswith("VmSize:"))
        limit = size * 1024 + room
        resource.prlimit(self.pid, resource.RLIMIT_AS, (limit, limit))

    def end(self):
        """Kills whatever is left of the program's process group, and lets it go."""
        if self in Terminal.running:
            Terminal.running.remove(self)
            kill_group(self.pid)
            try:
                os.waitpid(self.pid, 0)
            except ChildProcessError:  # finish() has waited for it
                pass
            os.close(self.fd)

    def last_line(self, prefix):
        lines = screen_text(self.output).split("\n")
        return [line for line in lines if line.startswith(prefix)][-1]


def write_file(path, data):
    with open(path, "wb") as file:
        file.write(data)


def picture(*values):
    return re.escape("head -> " + "".join(f"[{value}] -> " for value in values) + "null")


class TerminalTest(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)

    def tearDown(self):
        for terminal in list(Terminal.running):
            terminal.end()

    def run_steps(self, terminal, steps):
        """Types each step's keys, then waits for what it shows and the next prompt."""
        for keys, shown in steps:
            with self.subTest(keys=keys):
                terminal.type(keys)
                terminal.wait_for(shown + r"[\s\S]*^> ")
                terminal.wait_for_editing()

    def end_session(self, terminal, expected_status=0):
        """Ctrl-D ends the input; nothing may be left in the home folder."""
        terminal.type(CTRL_D)
        self.assertEqual(terminal.finish(), expected_status)
        self.assertEqual(os.listdir(os.path.join(WORK, "home")), [], "a file was written")

    def test_editing(self):
        """Each key edits the line as libedit's emacs keys do; each step shows
        the list after the line that the keys made."""
        terminal = Terminal()
        greeting = "Type help for the commands, quit to end (or Ctrl-D).\n> "
        self.assertIn(greeting, screen_text(terminal.output))
        self.run_steps(
            terminal,
            [
                (b"head 10" + ENTER, picture(10)),
                # Up recalls `head 10`; its number and its command are changed.
                (
                    UP + BACKSPACE * 2 + b"22" + CTRL_A + DELETE * 4 + b"tail" + ENTER,
                    picture(10, 22),
                ),
                (b"at 5 3" + CTRL_W + b"2" + ENTER, picture(10, 5, 22)),
                (
                    b"junk" + CTRL_U + b"display" + ENTER,
                    r"^10\n5\n22\n" + picture(10, 5, 22),
                ),
                (b"ead 7" + HOME + b"h" + END + b"7" + ENTER, picture(77, 10, 5, 22)),
                (
                    b"tail 9 junk" + CTRL_A + RIGHT * 6 + CTRL_K + CTRL_E + ENTER,
                    picture(77, 10, 5, 22, 9),
                ),
                # Ctrl-R finds the last line with `tai` in it, and Enter runs it.
                (CTRL_R + b"tai" + ENTER, picture(77, 10, 5, 22, 9, 9)),
                # Bytes that are no characters make no line.
                (b"\xff\xfe" + ENTER + b"delete 1" + ENTER, picture(10, 5, 22, 9, 9)),
            ],
        )
        self.assertNotIn("list_playground: line", screen_text(terminal.output))
        terminal.type(CTRL_L)
        terminal.wait_for(r"^> $")
        self.assertIn(b"\x1b[2J", terminal.output, "Ctrl-L cleared no screen")
        self.end_session(terminal)

    def test_long_line(self):
        """A typed line longer than the session takes is rejected, and not
        kept in the history."""
        terminal = Terminal()
        self.run_steps(
            terminal,
            [
                (b"x" * 5000 + ENTER, r"^list_playground: line 1: the line is longer than 4096 "),
                (b"head 3" + ENTER, picture(3)),
                (UP + UP + ENTER, picture(3, 3)),
            ],
        )
        self.end_session(terminal, 1)

    def test_history_file(self):
        """--history FILE keeps the lines for the next session; without it no
        file is read or written."""
        history = os.path.join(WORK, "history")
        first = Terminal(["--history", history])
        self.run_steps(
            first, [(b"head 7" + ENTER, picture(7)), (b"tail 8" + ENTER, picture(7, 8))]
        )
        self.end_session(first)
        with open(history, "rb") as written:
            self.assertTrue(written.read().startswith(b"_HiStOrY_V2_\n"))

        second = Terminal([f"--history={history}"])
        self.run_steps(second, [(UP + UP + ENTER, picture(7)), (UP + ENTER, picture(7, 7))])
        self.end_session(second)

        without = Terminal()
        self.run_steps(without, [(UP + ENTER + b"display" + ENTER, r"^head -> null")])
        self.end_session(without)
        self.assertEqual(sorted(os.listdir(WORK)), ["history", "home"])

    def test_history_warnings(self):
        """A history file that cannot be read or written gets one warning, and
        the session goes on; one that is no history is left as it is."""
        script = b"head 1\ntail 2\n"
        cannot_read = r"cannot read the history file '.*': "
        cases = [
            ("a_directory", os.mkdir, cannot_read + "it is a directory"),
            (
                "a_script",
                lambda path: write_file(path, script),
                cannot_read + "it is not a history of typed lines; it is left as it is",
            ),
            ("a_pipe", os.mkfifo, cannot_read + "it is not a regular file; it is left as it is"),
            (
                "missing/history",
                lambda path: None,
                r"cannot write the history file '.*': No such file or directory",
            ),
        ]
        for name, make, warning in cases:
            with self.subTest(name):
                path = os.path.join(WORK, name)
                make(path)
                terminal = Terminal(["--history", path])
                self.run_steps(terminal, [(b"head 4" + ENTER, picture(4))])
                self.end_session(terminal)
                shown = screen_text(terminal.output)
                self.assertRegex(shown, r"\nlist_playground: warning: " + warning + r"\n")
                self.assertEqual(shown.count("list_playground: warning:"), 1)
        with open(os.path.join(WORK, "a_script"), "rb") as kept:
            self.assertEqual(kept.read(), script)
        self.assertEqual(os.listdir(os.path.join(WORK, "a_directory")), [])

    def test_out_of_memory(self):
        """Once typed lines have filled memory with the list (under a limit on
        the program's address space), a line that adds a node is refused,
        while clear, a new list, display and quit all work: every node is
        released once, the history is saved, and the program ends with a
        status, not a signal."""
        history = os.path.join(WORK, "history")
        terminal = Terminal(["--history", history])
        terminal.limit_address_space(512 * 1024)
        refused_first, typed = terminal.type_until(
            b"head 1", r"line (\d+): out of memory; nothing changed\n"
        )
        self.assertGreater(int(refused_first[1]), 1000)
        self.assertGreater(typed, int(refused_first[1]))
        refused = r"^list_playground: line \d+: out of memory; nothing changed"
        self.run_steps(
            terminal,
            [
                (b"head -2147483648" + ENTER, refused),
                (b"x" * 3002 + ENTER, r"^list_playground: line \d+: unknown command"),
                # From the echo: a pattern that could begin at every line of
                # the display would search in quadratic time while it comes.
                (b"display" + ENTER,
                 r"display\n1\n1\n[\s\S]*^head -> .*\ntail -> \[1\] \(node (\d+) of \1\)"),
                (b"clear" + ENTER, r"^head -> null"),
                (b"head 75" + ENTER, picture(75)),
                (b"display" + ENTER, r"^75\n" + picture(75)),
            ],
        )
        terminal.type(b"quit" + ENTER)
        terminal.wait_for(r"^ memory is free for node with data 75\n")
        self.assertEqual(terminal.finish(), 1)  # lines were refused
        with open(history, "rb") as written:  # libedit writes a space as \040
            self.assertTrue(written.read().endswith(b"\nclear\nhead\\04075\ndisplay\nquit\n"))

    def test_history_write_fails(self):
        """A history file that cannot be written whole (here the disk is full:
        a limit on the size of the files that the program writes) gets one
        warning, and the old file is left whole, with nothing beside it."""
        history = os.path.join(WORK, "history")
        first = Terminal(["--history", history])
        self.run_steps(first, [(b"head 7" + ENTER, picture(7))])
        self.end_session(first)
        with open(history, "rb") as written:
            old = written.read()

        def ignore_file_size_signal():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # a write fails with EFBIG instead

        second = Terminal(["--history", history], before_start=ignore_file_size_signal)
        resource.prlimit(second.pid, resource.RLIMIT_FSIZE, (len(old) + 1024,) * 2)
        comments = [b"# a comment long enough to fill the file " + b"%03d" % n for n in range(64)]
        self.run_steps(second, [(comment + ENTER, r"^") for comment in comments])
        self.end_session(second)
        shown = screen_text(second.output)
        self.assertRegex(
            shown,
            r"\nlist_playground: warning: cannot write the history file '.*history': File too "
            r"large; the old one is left as it was\n",
        )
        self.assertEqual(shown.count("list_playground: warning:"), 1)
        with open(history, "rb") as kept:
            self.assertEqual(kept.read(), old)
        self.assertEqual(sorted(os.listdir(WORK)), ["history", "home"])

    def test_colour(self):
        """At a terminal lines are coloured unless NO_COLOR is set or
        --color=never; --color=always wins over NO_COLOR."""
        red_error = b"\x1b[31mlist_playground: line 1: "
        plain_error = b"\nlist_playground: line 1: "
        cases = [
            ([], {}, red_error),
            ([], {"NO_COLOR": "1"}, plain_error),
            (["--color=auto"], {"NO_COLOR": "1"}, plain_error),
            ([], {"NO_COLOR": ""}, red_error),
            (["--color=never"], {}, plain_error),
            (["--color=always"], {"NO_COLOR": "1"}, red_error),
        ]
        for arguments, env, expected in cases:
            with self.subTest(arguments=arguments, env=env):
                terminal = Terminal(arguments, env=env)
                self.run_steps(terminal, [(b"head x" + ENTER, r"^list_playground: line 1: ")])
                self.end_session(terminal, 1)
                self.assertIn(expected, terminal.output.replace(b"\r\n", b"\n"))

    def test_width(self):
        """The picture fits the terminal's width, asked before every step;
        COLUMNS wins."""
        long_value = b"head 123456789" + ENTER
        terminal = Terminal(columns=40)
        self.run_steps(
            terminal, [(long_value, rf"^tail -> .* of {count}\)") for count in range(1, 7)]
        )
        first_line = terminal.last_line("head ->")
        self.assertLessEqual(len(first_line), 40)
        self.assertTrue(first_line.endswith("(5 more) -> null"), first_line)

        terminal.resize(70)
        self.run_steps(terminal, [(b"display" + ENTER, r"^head -> .*\(3 more\) -> null$")])
        self.assertLessEqual(len(terminal.last_line("head ->")), 70)
        self.end_session(terminal)

        narrow = Terminal(columns=80, env={"COLUMNS": "30"})
        self.run_steps(
            narrow,
            [(long_value, picture(123456789)), (long_value, r"^head -> \(2 more\) -> null$")],
        )
        self.end_session(narrow)

    def test_step(self):
        """--step FILE at a terminal: each command of the lesson waits after
        its words until Enter runs it, echoed; a command typed instead runs
        first, and the wait repeats; after the lesson's last command the
        learner's own commands go on until Ctrl-D."""
        lesson = os.path.join(WORK, "lesson.txt")
        write_file(
            lesson,
            b"# Start with 1.\nhead 1\n# challenge: reach 0 1 2 within 0 links\n"
            b"# Then 2 at the end.\ntail 2\n# Your turn.\n",
        )
        terminal = Terminal(["--step", lesson])
        self.assertIn(
            "Enter runs its next command; a command that you type instead runs first. quit "
            "ends it (or Ctrl-D).\nStart with 1.\n(Enter: head 1)\n> ",
            screen_text(terminal.output),
        )
        self.run_steps(
            terminal,
            [
                (
                    ENTER,
                    r"^> head 1\n" + picture(1) + r"\n.*\n\nchallenge: reach 0 1 2 within 0 links\n"
                    r"Then 2 at the end\.\n\(Enter: tail 2\)\n",
                ),
                (b"head 0" + ENTER, picture(0, 1) + r"\n.*\n\(Enter: tail 2\)\n"),
                (
                    ENTER,
                    r"^> tail 2\n" + picture(0, 1, 2) + r"\n.*\n"
                    r"challenge: solved: 0 1 2 reached with 0 links followed, within the budget "
                    r"of 0\n\nYour turn\.\n\(end of the lesson: your own commands now; quit ends "
                    r"the session, or Ctrl-D\)\n",
                ),
                (b"display" + ENTER, r"^0\n1\n2\n" + picture(0, 1, 2)),
            ],
        )
        self.end_session(terminal)
        self.assertNotIn("list_playground: line", screen_text(terminal.output))

    def test_standard_output_not_a_terminal(self):
        """Typing at a terminal with standard output into a pipe reads the
        lines as today: the prompt on standard output, no editing, and a
        history file is not used."""
        controller, typed = pty.openpty()
        history = os.path.join(WORK, "history")
        # Its output goes to files that it cannot write past OUTPUT_LIMIT.
        with open(os.path.join(WORK, "out"), "w+b") as out_file, open(
            os.path.join(WORK, "errors"), "w+b"
        ) as errors_file:
            process = subprocess.Popen(
                [PROGRAM, "--history", history],
                stdin=typed,
                stdout=out_file,
                stderr=errors_file,
                env=environment({}),
                start_new_session=True,
                preexec_fn=lambda: resource.setrlimit(
                    resource.RLIMIT_FSIZE, (OUTPUT_LIMIT, OUTPUT_LIMIT)
                ),
            )
            os.close(typed)
            os.write(controller, b"head 1\n" + CTRL_D)
            try:
                process.wait(timeout=DEADLINE)
            finally:
                kill_group(process.pid)
                process.wait()
                os.close(controller)
            out_file.seek(0)
            out = out_file.read(OUTPUT_LIMIT)
            errors_file.seek(0)
            errors = errors_file.read(OUTPUT_LIMIT)
        self.assertRegex(
            out,
            rb"^list_playground \S+: a singly linked list of your own\. Type help for the "
            rb"commands, quit to end \(or Ctrl-D\)\.\n"
            rb"> head -> \[1\] -> null\ntail -> \[1\] \(node 1 of 1\)\n"
            rb"> \n memory is free for node with data 1\n\Z",
        )
        self.assertRegex(
            errors,
            rb"^list_playground: warning: lines are not edited when standard output is not a "
            rb"terminal, so the history file '.*history' is not used\n\Z",
        )
        self.assertEqual(process.returncode, 0)
        self.assertFalse(os.path.exists(history))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--work", required=True)
    options, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(options.program)
    WORK = os.path.abspath(options.work)
    unittest.main(argv=[sys.argv[0], "-v", *rest])
