"""Drives the real ZORVAD binaries in a detached tmux session of exactly 80x25.

A Session runs one program in its own tmux server (a private socket), in a temporary
working directory, with TERM=xterm-256color and LANG=C.UTF-8. The program runs through
a small shell wrapper that records its exit code in a file and then keeps the pane
alive, so that what the program left on the terminal can still be read after it ended.

The runner at the bottom gives each test script the same shape: the arguments
`--zorvad PATH --sim PATH`, one temporary directory per test, a line per test and the
closing line "N passed, M failed"; the exit code is 0 only when nothing failed.
"""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

import processes

WIDTH = 80
HEIGHT = 25
# Lines the shell writes after the program on request: more than any pane is high.
FILL_LINES = 40
# How long a wait may last: far longer than anything takes on a working machine, however busy. A
# wait ends as soon as what it waits for is there, so this is reached only by a failing test.
PATIENCE = 20.0
# The pane's title the wrapper sets once the program has ended: tmux shows it only after it has
# taken in everything the program wrote before.
ENDED_TITLE = "zorvad-e2e-ended"

# tmux key names for the keys the program knows.
KEYS = {
    "F1": "F1", "F9": "F9", "F10": "F10", "Esc": "Escape", "Enter": "Enter",
    "Up": "Up", "Down": "Down", "Left": "Left", "Right": "Right",
    "PgUp": "PageUp", "PgDn": "PageDown", "Home": "Home", "End": "End",
    "Space": "Space", "Tab": "Tab", "BTab": "BTab", "CtrlC": "C-c",
}

# ANSI colour number -> PC colour number (ANSI red is 1, PC red is 4, and so on).
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


class Failure(AssertionError):
    pass


class Skip(Exception):
    """Raised by a test whose subject is not in this build."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(predicate, timeout=PATIENCE, step=0.02):
    """Polls predicate() on real time until it holds or `timeout` seconds have passed; returns its last value."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


class Cell:
    __slots__ = ("char", "fg", "bg")

    def __init__(self, char=" ", fg=7, bg=0):
        self.char = char
        self.fg = fg
        self.bg = bg

    def __repr__(self):
        return "Cell(%r, fg=%d, bg=%d)" % (self.char, self.fg, self.bg)


class Screen:
    """One capture of the pane: 25 rows of 80 cells, rows and columns counted from 1."""

    def __init__(self, plain_lines, cells=None):
        self.lines = [(line + " " * WIDTH)[:WIDTH] for line in plain_lines]
        while len(self.lines) < HEIGHT:
            self.lines.append(" " * WIDTH)
        self.lines = self.lines[:HEIGHT]
        self.cells = cells

    def row(self, row):
        return self.lines[row - 1]

    def at(self, row, column, length):
        return self.lines[row - 1][column - 1:column - 1 + length]

    def text_at(self, row, column, text):
        return self.at(row, column, len(text)) == text

    def find(self, text):
        """(row, column) of the first occurrence, or None."""
        for index, line in enumerate(self.lines):
            column = line.find(text)
            if column >= 0:
                return index + 1, column + 1
        return None

    def contains(self, text):
        return self.find(text) is not None

    def cell(self, row, column):
        check(self.cells is not None, "screen captured without colours")
        return self.cells[row - 1][column - 1]

    def colours_are(self, row, column, fg, bg):
        """The cell has these colours, or tmux could not say (a cleared cell, colours None)."""
        cell = self.cell(row, column)
        return cell.bg is None or (cell.fg, cell.bg) == (fg, bg)

    def blank_rows(self, first, last):
        return all(not self.row(r).strip() for r in range(first, last + 1))

    def dump(self):
        return "\n".join("%2d|%s|" % (i + 1, line) for i, line in enumerate(self.lines))


def _pc_colour(ansi, bright):
    return ANSI_TO_PC[ansi] + (8 if bright else 0)


def parse_coloured(lines):
    """Cells from `capture-pane -e` output: SGR sequences between the characters."""
    fg, bg, bold, reverse = 7, 0, False, False
    rows = []
    sgr = re.compile(r"\x1b\[([0-9;:]*)m")
    for line in lines:
        cells = []
        pos = 0
        while pos < len(line):
            match = sgr.match(line, pos)
            if match:
                params = [p for p in re.split("[;:]", match.group(1))] or ["0"]
                i = 0
                while i < len(params):
                    p = int(params[i]) if params[i] else 0
                    if p == 0:
                        fg, bg, bold, reverse = 7, 0, False, False
                    elif p == 1:
                        bold = True
                    elif p == 22:
                        bold = False
                    elif p == 7:
                        reverse = True
                    elif p == 27:
                        reverse = False
                    elif 30 <= p <= 37:
                        fg = _pc_colour(p - 30, False)
                    elif 90 <= p <= 97:
                        fg = _pc_colour(p - 90, True)
                    elif 40 <= p <= 47:
                        bg = _pc_colour(p - 40, False)
                    elif 100 <= p <= 107:
                        bg = _pc_colour(p - 100, True)
                    elif p == 39:
                        fg = 7
                    elif p == 49:
                        bg = 0
                    elif p in (38, 48) and i + 2 < len(params) and params[i + 1] == "5":
                        n = int(params[i + 2])
                        colour = _pc_colour(n % 8, n >= 8) if n < 16 else 7
                        if p == 38:
                            fg = colour
                        else:
                            bg = colour
                        i += 2
                    elif p in (38, 48) and i + 4 < len(params) and params[i + 1] == "2":
                        i += 4
                    i += 1
                pos = match.end()
                continue
            if line[pos] == "\x1b":  # any other sequence: skip its introducer
                pos += 1
                continue
            shown_fg = fg + 8 if bold and fg < 8 else fg
            a, b = (bg, shown_fg) if reverse else (shown_fg, bg)
            cells.append(Cell(line[pos], a, b))
            pos += 1
        # tmux leaves out the cells at the end of a line that were cleared (erase to the end of
        # the line), whatever their background: their colours are unknown, None.
        while len(cells) < WIDTH:
            cells.append(Cell(" ", None, None))
        rows.append(cells[:WIDTH])
    while len(rows) < HEIGHT:
        rows.append([Cell() for _ in range(WIDTH)])
    return rows[:HEIGHT]


class _Reaper:
    """What a test run leaves, cleared when the run ends, however it ends.

    A process of its own, outside the run's process tree (a time limit's kill of the tree does
    not reach it), reads what the run registers through a pipe. When the pipe closes, because
    the run ended in order or was killed, it ends the registered tmux servers with every process
    in their panes, kills the registered processes and removes the registered folders.
    """

    def __init__(self):
        read_end, self._write_end = os.pipe()
        child = os.fork()
        if child == 0:
            try:
                os.close(self._write_end)
                os.setsid()
                if os.fork() == 0:
                    null = os.open(os.devnull, os.O_RDWR)
                    for fd in (0, 1, 2):
                        os.dup2(null, fd)
                    _Reaper._serve(read_end)
            finally:
                os._exit(0)
        os.close(read_end)
        os.waitpid(child, 0)

    def register(self, kind, value):
        os.write(self._write_end, ("%s %s\n" % (kind, value)).encode())

    @staticmethod
    def _serve(read_end):
        data = b""
        while True:
            chunk = os.read(read_end, 4096)
            if not chunk:
                break
            data += chunk
        entries = [line.split(" ", 1) for line in data.decode().splitlines() if " " in line]
        for kind, value in entries:
            if kind == "tmux":
                end_tmux_server(value)
        for kind, value in entries:
            if kind == "pid":
                try:
                    os.kill(int(value), 9)
                except (OSError, ValueError):
                    pass
        for kind, value in entries:
            if kind == "dir":
                shutil.rmtree(value, ignore_errors=True)


_reaper = None


def leave_nothing_behind(kind, value):
    """Registers a tmux server ("tmux", socket name), a process ("pid") or a folder ("dir") to be
    cleared when the test run ends, however it ends."""
    global _reaper
    if _reaper is None:
        _reaper = _Reaper()
    _reaper.register(kind, value)


def _tmux_command(socket):
    return ["tmux", "-f", "/dev/null", "-L", socket]


def _tmux_env():
    # Our own server, even when the tests themselves run inside a tmux session.
    return {k: v for k, v in os.environ.items() if k not in ("TMUX", "TMUX_PANE")}


def end_tmux_server(socket):
    """Ends a tmux server with every process in its panes (one that ignores the hang-up too),
    and removes its socket file."""
    try:
        panes = subprocess.run(_tmux_command(socket) + ["list-panes", "-a", "-F", "#{pane_pid}"],
                               capture_output=True, text=True, timeout=10, env=_tmux_env()).stdout.split()
        for pane in panes:
            try:
                os.killpg(int(pane), 9)  # the pane's shell leads its own session and group
            except (OSError, ValueError):
                pass
        subprocess.run(_tmux_command(socket) + ["kill-server"], capture_output=True, timeout=10, env=_tmux_env())
    except Exception:
        pass
    base = os.environ.get("TMUX_TMPDIR", "/tmp")
    try:
        os.unlink(os.path.join(base, "tmux-%d" % os.getuid(), socket))
    except OSError:
        pass


class Session:
    """One program in its own tmux server. Use as a context manager: the server always dies."""

    _counter = 0

    def __init__(self, argv, cwd, env=None, width=WIDTH, height=HEIGHT, ignored_signals=()):
        Session._counter += 1
        self.socket = "zorvad-e2e-%d-%d-%d" % (os.getpid(), Session._counter, int(time.time() * 1000) % 100000)
        self.cwd = cwd
        self.exit_file = os.path.join(cwd, ".exit-code-%d" % Session._counter)
        self.modes_files = [os.path.join(cwd, ".stty-%s-%d" % (when, Session._counter)) for when in ("before", "after")]
        self.fill_fifo = os.path.join(cwd, ".fill-%d" % Session._counter)
        os.mkfifo(self.fill_fifo)
        script = os.path.join(cwd, ".run-%d.sh" % Session._counter)
        env_lines = "".join("export %s=%s\n" % (k, shlex.quote(v)) for k, v in (env or {}).items())
        q = shlex.quote
        with open(script, "w") as f:
            f.write("cd %s || exit 99\n" % q(cwd))
            # Ctrl-C may reach the wrapper as SIGINT too: it must live on to record the exit code.
            f.write("trap : INT\n")
            f.write("export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8\n")
            f.write(env_lines)
            f.write("stty -g > %s\n" % q(self.modes_files[0]))
            if ignored_signals:
                # As a shell leaves them for a job it started with these signals ignored.
                f.write("trap '' %s\n" % " ".join(ignored_signals))
            f.write(" ".join(q(a) for a in argv) + "\n")
            f.write("code=$?\n")
            if ignored_signals:
                f.write("trap - %s\n" % " ".join(ignored_signals))
            f.write("trap : INT\n")
            f.write("stty -g > %s\n" % q(self.modes_files[1]))
            f.write("printf '\\033]2;%s\\033\\\\'\n" % ENDED_TITLE)
            f.write("echo $code > %s.tmp && mv %s.tmp %s\n" % ((q(self.exit_file),) * 3))
            # On request, what the shell writes next: numbered lines that must use every row.
            f.write("read go < %s\n" % q(self.fill_fifo))
            f.write("i=1; while [ $i -le %d ]; do printf '\\nafter-%%d' $i; i=$((i+1)); done\n" % FILL_LINES)
            f.write("exec sleep 3600\n")
        leave_nothing_behind("tmux", self.socket)
        try:
            self._tmux("set-option", "-g", "status", "off", ";",
                       "set-option", "-g", "escape-time", "0", ";",
                       "new-session", "-d", "-x", str(width), "-y", str(height), "-s", "main",
                       "sh %s" % shlex.quote(script))
        except BaseException:
            self.kill()
            raise
        self.started = time.monotonic()

    def _tmux(self, *args, check_rc=True):
        result = subprocess.run(_tmux_command(self.socket) + list(args),
                                capture_output=True, text=True, timeout=10, env=_tmux_env())
        if check_rc and result.returncode != 0:
            raise Failure("tmux %s: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()
        return False

    def kill(self):
        end_tmux_server(self.socket)

    # Input.
    def keys(self, *names):
        """Named keys (see KEYS) or tmux key names, sent one after another."""
        for name in names:
            self._tmux("send-keys", "-t", "main", KEYS.get(name, name))

    def type(self, text):
        self._tmux("send-keys", "-t", "main", "-l", text)

    def send_bytes(self, data):
        """Raw bytes to the program's terminal input, as hex, for sequences tmux has no name for."""
        self._tmux("send-keys", "-t", "main", "-H", *["%02x" % b for b in data])

    def click(self, column, row, presses=1, button=0):
        """Left-button presses and releases at a cell (1-based), as SGR mouse reports."""
        data = b""
        for _ in range(presses):
            data += b"\x1b[<%d;%d;%dM\x1b[<%d;%d;%dm" % (button, column, row, button, column, row)
        self.send_bytes(data)

    def resize(self, width, height):
        self._tmux("resize-window", "-t", "main", "-x", str(width), "-y", str(height))

    # The pane and the process.
    def pane_state(self):
        """The terminal modes the program left set: alternate screen, cursor, mouse reporting."""
        fields = ["alternate_on", "cursor_flag", "mouse_any_flag", "mouse_button_flag",
                  "mouse_standard_flag", "mouse_sgr_flag", "keypad_flag", "keypad_cursor_flag",
                  "scroll_region_upper", "scroll_region_lower", "pane_height", "pane_pid"]
        out = self._tmux("display-message", "-p", "-t", "main", " ".join("#{%s}" % f for f in fields))
        values = out.split()
        return {f: int(v) if v.isdigit() else v for f, v in zip(fields, values)}

    def program_pid(self, timeout=PATIENCE):
        """The program's process id (the child of the pane's wrapper shell)."""
        shell = str(self.pane_state()["pane_pid"])
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for pid in os.listdir("/proc"):
                if not pid.isdigit():
                    continue
                try:
                    with open("/proc/%s/stat" % pid) as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                except OSError:
                    continue
                if fields[1] == shell:
                    return int(pid)
            time.sleep(0.02)
        raise Failure("no program process under the pane")

    def check_terminal_restored(self):
        """After the program ended: every mode it set is off, and the shell's modes are as before."""
        state = self.pane_state()
        check(state["alternate_on"] == 0, "the alternate screen is still on")
        check(state["cursor_flag"] == 1, "the cursor is still hidden")
        for flag in ("mouse_any_flag", "mouse_button_flag", "mouse_standard_flag", "mouse_sgr_flag",
                     "keypad_flag", "keypad_cursor_flag"):
            check(state[flag] == 0, "%s left on" % flag)
        region = (state["scroll_region_upper"], state["scroll_region_lower"])
        check(region == (0, state["pane_height"] - 1),
              "scroll region left at rows %d..%d of %d" % (region[0] + 1, region[1] + 1, state["pane_height"]))
        before, after = (open(name).read().strip() for name in self.modes_files)
        check(before == after, "terminal modes changed: stty -g %s before, %s after" % (before, after))

    def check_shell_uses_every_row(self):
        """Lets the shell behind the program write lines: they must scroll over every row."""
        with open(self.fill_fifo, "w") as f:
            f.write("go\n")
        height = self.pane_state()["pane_height"]
        last = "after-%d" % FILL_LINES
        screen = self.wait_for(lambda s: last in s.lines[height - 1] if height <= HEIGHT else True,
                               what="the shell's last line on the bottom row")
        for row in range(1, min(height, HEIGHT) + 1):
            want = "after-%d" % (FILL_LINES - height + row)
            check(screen.row(row).rstrip() == want, "row %d holds %r, not %r:\n%s"
                  % (row, screen.row(row).rstrip(), want, screen.dump()))

    # Output.
    def capture(self, colours=False):
        if colours:
            out = self._tmux("capture-pane", "-p", "-e", "-N", "-t", "main")
            lines = out.split("\n")[:HEIGHT]
            cells = parse_coloured(lines)
            plain = ["".join(c.char for c in row) for row in cells]
            return Screen(plain, cells)
        out = self._tmux("capture-pane", "-p", "-N", "-t", "main")
        return Screen(out.split("\n")[:HEIGHT])

    def wait_for(self, predicate, timeout=PATIENCE, colours=False, what="the expected screen"):
        """Polls the pane until predicate(screen) holds; returns that screen."""
        deadline = time.monotonic() + timeout
        screen = None
        while True:
            screen = self.capture(colours)
            try:
                if predicate(screen):
                    return screen
            except Failure:
                pass
            if time.monotonic() > deadline:
                raise Failure("timed out after %.1f s waiting for %s; screen:\n%s"
                              % (timeout, what, screen.dump()))
            time.sleep(0.02)

    def wait_text(self, text, row=None, column=None, timeout=PATIENCE, colours=False):
        def found(screen):
            if row is None:
                return screen.contains(text)
            if column is None:
                return text in screen.row(row)
            return screen.text_at(row, column, text)
        where = "" if row is None else " at row %d%s" % (row, "" if column is None else ", column %d" % column)
        return self.wait_for(found, timeout, colours, what="%r%s" % (text, where))

    def wait_stable(self, quiet=0.3, timeout=PATIENCE, colours=False):
        """Waits until the screen has not changed for `quiet` seconds; returns it."""
        deadline = time.monotonic() + timeout
        last = self.capture(colours)
        since = time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.03)
            now = self.capture(colours)
            if now.lines != last.lines:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return now
        raise Failure("screen never settled:\n" + last.dump())

    # The program's end.
    def exit_code(self):
        """The exit code when the program has ended, else None."""
        try:
            with open(self.exit_file) as f:
                return int(f.read().strip())
        except (OSError, ValueError):
            return None

    def pane_title(self):
        return self._tmux("display-message", "-p", "-t", "main", "#{pane_title}").rstrip("\n")

    def wait_exit(self, timeout=PATIENCE):
        """The exit code, once the program has ended and tmux has shown all it wrote."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            code = self.exit_code()
            if code is not None and self.pane_title() == ENDED_TITLE:
                return code
            time.sleep(0.02)
        raise Failure("the program did not end within %.1f s (exit code %s, pane title %r); screen:\n%s"
                      % (timeout, self.exit_code(), self.pane_title(), self.capture().dump()))

    def quit_with_f10(self, what="exit code"):
        """F10 ends the program, which must exit with 0."""
        self.keys("F10")
        check(self.wait_exit() == 0, what)


# The modes behind the menu come one by one; until one is built, its item returns to the menu at once.
# Settings file helpers.
SIGNATURE = b"ZORVAD_1.1\0"


def settings_bytes(port=0, speed=0, extensions=1, precheck=1, extra=1, price=800, mono=0):
    def u16(v):
        return bytes([v & 0xFF, (v >> 8) & 0xFF])
    return (SIGNATURE + u16(port) + u16(speed) + u16(extensions) + u16(precheck) + u16(extra)
            + (price & 0xFFFFFFFF).to_bytes(4, "little") + u16(mono))


DEFAULT_SETTINGS = settings_bytes()


# zorvad-sim beside the program under test.
class SimProcess:
    """zorvad-sim on a new pty, linked at `link`; stopped with SIGTERM. `name` tells several apart."""

    def __init__(self, ctx, args=(), name=""):
        self.link = ctx.path("tty" + name)
        self.log_path = ctx.path("sim%s.log" % name)
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen([ctx.sim, "--pty", self.link, "-v"] + list(args),
                                        stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
                                        cwd=ctx.dir)
        if not wait_until(lambda: os.path.exists(self.link) or self.process.poll() is not None) \
                or not os.path.exists(self.link):
            self.stop()
            raise Failure("zorvad-sim made no pty link; it said: %r" % self.output())

    def output(self):
        if not self.log.closed:
            self.log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def requests(self):
        """The request frames the simulator took in (its -v trace), as hex texts, in order."""
        return self._traced(" in   ")

    def replies(self):
        """The reply frames the simulator sent (its -v trace), as hex texts, in order."""
        return self._traced(" out  ")

    def _traced(self, tag):
        return [line.split(tag, 1)[1].strip() for line in self.output().splitlines() if tag in line]

    def stop(self):
        code = processes.stop(self.process, timeout=PATIENCE)
        if not self.log.closed:
            self.log.close()
        return code

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False


# The runner.
class Context:
    def __init__(self, zorvad, sim, workdir):
        self.zorvad = zorvad
        self.sim = sim
        self.cli = os.path.join(os.path.dirname(zorvad), "zorvad-cli")
        self.dir = workdir

    def path(self, name):
        return os.path.join(self.dir, name)

    def session(self, args, env=None, binary=None, ignored_signals=()):
        return Session([binary or self.zorvad] + list(args), self.dir, env, ignored_signals=ignored_signals)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def exists(self, name):
        return os.path.exists(self.path(name))


def run_tests(tests, description=None, needs_tmux=True):
    """Runs each test(ctx) in a fresh temporary directory; prints the closing line; exits."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--zorvad", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("-k", default="", help="run only tests whose name contains this")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directories")
    args = parser.parse_args()
    if needs_tmux and shutil.which("tmux") is None:
        print("tmux is not installed")
        print("0 passed, %d failed" % len(tests))
        sys.exit(1)
    zorvad = os.path.abspath(args.zorvad)
    sim = os.path.abspath(args.sim)
    passed = failed = skipped = 0
    for test in tests:
        name = test.__name__
        if args.k and args.k not in name:
            continue
        workdir = tempfile.mkdtemp(prefix="zorvad-e2e-")
        if not args.keep:
            leave_nothing_behind("dir", workdir)
        started = time.monotonic()
        try:
            test(Context(zorvad, sim, workdir))
            passed += 1
            print("PASS %s (%.1f s)" % (name, time.monotonic() - started), flush=True)
        except Skip as why:
            skipped += 1
            print("SKIP %s: %s" % (name, why), flush=True)
        except Exception as error:  # a failed test must not stop the others
            failed += 1
            print("FAIL %s (%.1f s): %s" % (name, time.monotonic() - started, error), flush=True)
            if not isinstance(error, Failure):
                traceback.print_exc()
        finally:
            if not args.keep:
                shutil.rmtree(workdir, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed) + (", %d skipped" % skipped if skipped else ""))
    sys.exit(0 if failed == 0 else 1)
