#!/usr/bin/env python3
"""The examples of the README and docs/, run against a fresh simulator, so that the pages cannot drift
from the programs.

A fenced block is an example when a line of it starts with "$ ": each such line (with its "\\"
continuations) is a command, the lines up to the next command are what it prints. The block runs in
one bash, in a fresh folder, with build/ meaning the programs under test and /tmp/ the folder; the
output is compared line by line, with times, delays and the folder masked, runs of blanks taken as
one, and "..." standing for anything (a line of its own: any number of lines).

An HTML comment just before a block says more about it:
  <!-- example: device DEV = SIM-OPTIONS -->  a zorvad-sim with SIM-OPTIONS serves DEV (e.g.
      /dev/ttyUSB0), for blocks that name a station's device; several such lines may stand in one
      comment; a block without "$ " lines is then run whole, as one script, and its last command
      must end with 0 (or the code `exit N` after the options gives:
      `... = --controller 1:plain; exit 10`)
  <!-- example: run -->  a block without "$ " lines and with no device of its own is run so too
  <!-- example: continues -->  runs in the folder of the page's example before it, after it (a
      recording made there is read back here); also a line of a longer comment
  <!-- example: before COMMAND -->  COMMAND runs first in the block's folder (what a station would
      have recorded, say)
  <!-- example: exit N -->  the code the whole block ends with
  <!-- example: replace TEXT => OTHER -->  runs the block with TEXT replaced (ten minutes of a
      station's line become a few seconds); also one of several lines of a comment
  <!-- example: skip REASON -->  not run (hardware, a broker of the office, the full-screen
      program, which the terminal tests drive), and why.
A block with "$ " lines and no comment runs as it stands.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zorvad_tmux import Failure, check, run_tests, wait_until  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PAGES = ["README.md"] + sorted("docs/" + name for name in os.listdir(os.path.join(ROOT, "docs"))
                               if name.endswith(".md"))
COMMENT = re.compile(r"<!--\s*example:(.*?)-->", re.S)
FENCE = re.compile(r"^```")

# What differs from run to run: the times of lines and events, reply delays, the calendar.
MASKS = [
    (re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z?"), "TIME"),
    (re.compile(r"\[\s*\d+\.\d+\]"), "[T]"),
    (re.compile(r'"(elapsed|ms|at|delayMs|seconds)":\s*-?[\d.]+'), r'"\1":N'),
    # A delay keeps its order of magnitude: a page that shows 3.7 ms where the line gives 28 ms has
    # drifted; 3.2 against 3.7 is the line's own spread.
    (re.compile(r"через (\d+)(\.\d+)? мс"), lambda m: "через <%d мс" % 10 ** len(m.group(1))),
    (re.compile(r"(?<![-\d.])\d+\.\d(?![\d.])"), "N.N"),
    (re.compile(r"[ \t]+"), " "),
]


def mask(line, folder):
    line = line.replace(folder, "/tmp")
    for pattern, replacement in MASKS:
        line = pattern.sub(replacement, line)
    return line.strip()


def line_matches(expected, actual):
    parts = expected.split("...")
    if len(parts) == 1:
        return expected == actual
    pattern = ".*".join(re.escape(p) for p in parts)
    return re.fullmatch(pattern, actual) is not None


def lines_match(expected, actual):
    """Whether the actual lines are the expected ones, "..." alone on a line standing for any lines."""
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(lines_match(expected[1:], actual[i:]) for i in range(len(actual) + 1))
    return bool(actual) and line_matches(expected[0], actual[0]) and lines_match(expected[1:], actual[1:])


class Example:
    def __init__(self, page, line, body, note):
        self.page, self.line, self.body, self.note = page, line, body, note.strip()

    @property
    def name(self):
        return "%s:%d" % (self.page, self.line)

    def commands(self):
        """(command, expected output lines) for each "$ " line of the block."""
        steps, current = [], None
        lines = iter(self.body)
        for text in lines:
            if text.startswith("$ "):
                command = text[2:]
                while command.endswith("\\"):
                    command = command[:-1] + " " + next(lines, "").strip()
                current = (command, [])
                steps.append(current)
            elif current is not None:
                current[1].append(text)
        return steps

    def plain_commands(self):
        commands, pending = [], ""
        for text in self.body:
            pending += text.rstrip("\\") + " " if text.endswith("\\") else text
            if not text.endswith("\\"):
                if pending.strip():
                    commands.append(pending.strip())
                pending = ""
        return commands

    def replacements(self):
        return [tuple(part.strip() for part in m.groups())
                for m in re.finditer(r"^\s*replace\s+(.*?)\s*=>\s*(.*?)\s*$", self.note, re.M)]

    def keyword(self, word):
        return any(re.match(r"\s*%s\b" % word, line) for line in self.note.splitlines())

    def befores(self):
        return [m.group(1) for m in re.finditer(r"^\s*before\s+(.*?)\s*$", self.note, re.M)]

    def exit_code(self):
        codes = [int(m.group(1)) for m in re.finditer(r"^\s*exit\s+(\d+)\s*$", self.note, re.M)]
        codes += [code for _, code in self.devices().values()]
        return max(codes or [0])

    def devices(self):
        """DEV -> (simulator options, expected exit code) of the note's `device` lines."""
        found = {}
        for text in self.note.splitlines():
            m = re.match(r"\s*device\s+(\S+)\s*=\s*(.*?)\s*(?:;\s*exit\s+(\d+))?\s*$", text)
            if m:
                found[m.group(1)] = (m.group(2), int(m.group(3) or 0))
        return found


def examples():
    found = []
    for page in PAGES:
        with open(os.path.join(ROOT, page), encoding="utf-8") as f:
            text = f.read().splitlines()
        i, note = 0, ""
        while i < len(text):
            if "<!-- example:" in text[i]:
                start = i
                while "-->" not in text[i] and i + 1 < len(text):
                    i += 1
                m = COMMENT.search("\n".join(text[start:i + 1]))
            else:
                m = None
            if m:
                note = m.group(1)
            elif FENCE.match(text[i]):
                start, i = i, i + 1
                body = []
                while i < len(text) and not FENCE.match(text[i]):
                    body.append(text[i])
                    i += 1
                runs = any(re.match(r"\s*(device|run|continues|before|exit)\b", line) for line in note.splitlines())
                if any(b.startswith("$ ") for b in body) or runs:
                    found.append(Example(page, start + 1, body, note))
                note = ""
            elif text[i].strip():
                note = ""
            i += 1
    return found


def bin_folder(ctx):
    """A folder with the three programs under their own names, for PATH and for build/."""
    folder = ctx.path("bin")
    os.makedirs(folder, exist_ok=True)
    for program, target in (("zorvad", ctx.zorvad), ("zorvad-sim", ctx.sim), ("zorvad-cli", ctx.cli)):
        if not os.path.lexists(os.path.join(folder, program)):
            os.symlink(target, os.path.join(folder, program))
    return folder


def localize(command, folder, bins, devices, replacements=()):
    for text, other in replacements:
        command = command.replace(text, other)
    command = command.replace("/tmp/", folder + "/")
    command = re.sub(r"(?<![\w/.])build/(zorvad[-\w]*)", bins + r"/\1", command)
    for installed in ("/usr/local/share/zorvad/", "/usr/share/zorvad/"):
        command = command.replace(installed, "share/zorvad/")
    command = re.sub(r"(?<![\w/])share/zorvad/", ROOT + "/share/zorvad/", command)
    for device, link in devices.items():
        command = command.replace(device, link)
    return command


def start_simulators(ctx, example, sims):
    links = {}
    for index, (device, (options, _)) in enumerate(example.devices().items()):
        link = ctx.path("line%d" % index)
        log = open(ctx.path("sim%d.log" % index), "wb")
        sims.append(subprocess.Popen([ctx.sim, "--pty", link] + shlex.split(options), stdin=subprocess.DEVNULL,
                                     stdout=log, stderr=subprocess.STDOUT, cwd=ctx.dir))
        check(wait_until(lambda: os.path.exists(link)), "%s: zorvad-sim made no pty for %s" % (example.name, device))
        links[device] = link
    return links


def run_block(ctx, example):
    bins = bin_folder(ctx)
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", PATH=bins + os.pathsep + os.environ["PATH"])
    env.pop("ZORVAD_COM1", None)
    sims = []
    try:
        links = start_simulators(ctx, example, sims)
        steps = example.commands()
        for command in example.befores():
            done = subprocess.run(["bash", "-c", localize(command, ctx.dir, bins, links)], cwd=ctx.dir, env=env,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
            check(done.returncode == 0, "%s: before it, `%s` exits %d: %s" % (
                example.name, command, done.returncode, done.stderr.decode("utf-8", "replace")))
        if not steps:
            # As a shell runs it: the code is the last command's, and a background job the block
            # leaves is ended with it.
            script = ["trap 'kill $(jobs -p) 2>/dev/null; wait 2>/dev/null' EXIT"]
            script += [localize(c, ctx.dir, bins, links, example.replacements()) for c in example.plain_commands()]
            done = subprocess.run(["bash", "-c", "\n".join(script)], cwd=ctx.dir, env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=240)
            check(done.returncode == example.exit_code(), "%s: the block exits %d, not %d: %s" % (
                example.name, done.returncode, example.exit_code(),
                (done.stdout + done.stderr).decode("utf-8", "replace")[-2000:]))
            return
        marker = "@@zorvad-example-%d@@" % os.getpid()
        script = ["exec 2>&1"]
        for command, _ in steps:
            script.append("echo %s" % marker)
            script.append(localize(command, ctx.dir, bins, links, example.replacements()))
        # A background job an example leaves is ended with the block.
        script.append("kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; true")
        done = subprocess.run(["bash", "-c", "\n".join(script)], cwd=ctx.dir, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, timeout=240)
        outputs = done.stdout.decode("utf-8", "replace").split(marker + "\n")[1:]
        check(len(outputs) == len(steps), "%s: the block ended early" % example.name)
        for (command, expected), actual in zip(steps, outputs):
            want = [mask(line, ctx.dir) for line in expected if line.strip()]
            got = [mask(line, ctx.dir) for line in actual.splitlines() if line.strip()]
            check(lines_match(want, got), "%s: `%s` printed\n  %s\nwhere the page shows\n  %s" % (
                example.name, command, "\n  ".join(got), "\n  ".join(want)))
    finally:
        for sim in sims:
            sim.terminate()
            try:
                sim.wait(timeout=10)
            except subprocess.TimeoutExpired:
                sim.kill()


def test_the_pages_examples(ctx):
    failures, ran, last = [], 0, {}
    for example in examples():
        if example.note.strip().startswith("skip"):
            continue
        sub = last.get(example.page) if example.keyword("continues") else None
        sub = sub or tempfile.mkdtemp(dir=ctx.dir)
        last[example.page] = sub
        started = time.monotonic()
        try:
            run_block(type(ctx)(ctx.zorvad, ctx.sim, sub), example)
            ran += 1
            print("  ok %s (%.1f s)" % (example.name, time.monotonic() - started), flush=True)
        except Failure as error:
            failures.append(str(error))
    check(not failures, "\n\n".join(failures))
    check(ran > 0, "no example ran")


def test_the_matcher(ctx):
    del ctx
    cases = [
        (["a", "...", "c"], ["a", "b", "b", "c"], True),
        (["a", "...", "c"], ["a", "c"], True),
        (["a ...x"], ["a 1 2 x"], True),
        (["a", "c"], ["a", "b", "c"], False),
        (["a"], [], False),
        ([], ["a"], False),
    ]
    for want, got, result in cases:
        check(lines_match(want, got) == result, "lines_match(%s, %s) is not %s" % (want, got, result))
    check(mask("[   0.165]   1 есть ответ через 3.7 мс", "/x") == mask("[  12.000] 1 есть ответ через 4.2 мс", "/x"),
          "times and delays are masked")
    check(mask("ответ через 3.7 мс", "/x") != mask("ответ через 28.0 мс", "/x"), "a delay keeps its magnitude")
    check(mask("доза 17.770", "/x") != mask("доза 10.000", "/x"), "doses are not masked")


if __name__ == "__main__":
    run_tests([test_the_matcher, test_the_pages_examples], description=__doc__, needs_tmux=False)
