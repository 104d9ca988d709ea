#!/usr/bin/env python3
"""The long options of every program: --help, --version, an unknown option, a device given both ways."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zorvad_tmux import check, run_tests  # noqa: E402

VERSION_FILE = os.path.join(os.path.dirname(__file__), "..", "..", "base", "Version.h")


def expected_version():
    with open(VERSION_FILE, encoding="utf-8") as f:
        return re.search(r'#define ZORVAD_VERSION "([^"]+)"', f.read()).group(1)


def run(ctx, args):
    return subprocess.run(args, cwd=ctx.dir, stdin=subprocess.DEVNULL, capture_output=True, timeout=20,
                          env=dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8"))


def test_help_version_and_an_unknown_option_of_every_program(ctx):
    version = expected_version()
    for program in (ctx.zorvad, ctx.sim, ctx.cli):
        name = os.path.basename(program)
        out = run(ctx, [program, "--version"])
        text = out.stdout.decode("utf-8", "replace")
        check(out.returncode == 0 and text.startswith(name + " (ZORVAD) " + version + "\n")
              and ("Версия " + version) in text, name + " --version: %r" % text)

        out = run(ctx, [program, "--help"])
        text = out.stdout.decode("utf-8", "replace")
        check(out.returncode == 0 and "Использование: " + name in text and "--version" in text,
              name + " --help in Russian: " + text[:200])

        out = run(ctx, [program, "--no-such-option"])
        err = out.stderr.decode("utf-8", "replace")
        check(out.returncode == 2 and "--no-such-option" in err, name + " refuses an unknown option: " + err)
        check(err == name + ": неизвестный параметр «--no-such-option»\nПодробнее: " + name + " --help\n",
              name + " says so in the one form of every program: %r" % err)
        check(out.stdout == b"", name + " writes nothing on standard output then: %r" % out.stdout)
    check(os.listdir(ctx.dir) == [], "nothing written in the working directory: %s" % os.listdir(ctx.dir))


def test_zorvad_usage_names_every_switch_option_variable_and_file(ctx):
    text = run(ctx, [ctx.zorvad, "--help"]).stdout.decode()
    for word in ("--com1", "--com2", "--sim", "--echo", "-19200", "-2400", "-m", "-d", "-?", "ZORVAD_COM1", "ZORVAD_COM2",
                 "zorvad.cfg", "zorvad.log"):
        check(word in text, "zorvad --help names " + word)


def test_program_switches_after_a_device(ctx):
    # The program's own help switch still works after a device given with a separate value.
    for device in (["--com1", "/dev/null"], ["--com1=/dev/null"], ["--com2", "sim"]):
        out = run(ctx, [ctx.zorvad] + device + ["-?"])
        check(out.returncode == 0 and "zorvad.exe [-1|2" in out.stdout.decode("utf-8", "replace"),
              "%s then -?: the program's help: %r" % (" ".join(device), out.stdout[:80]))
    out = run(ctx, [ctx.zorvad, "--com1"])
    check(out.returncode == 2 and b"--com1" in out.stderr, "--com1 without a device: exit 2: %r" % out.stderr)
    out = run(ctx, [ctx.zorvad, "--echo=maybe"])
    check(out.returncode == 2 and "--echo: «maybe» не из auto, on, off" in out.stderr.decode(),
          "--echo with another value: exit 2: %r" % out.stderr)
    out = run(ctx, [ctx.zorvad, "--echo", "on", "-?"])
    check(out.returncode == 0 and "zorvad.exe [-1|2" in out.stdout.decode("utf-8", "replace"),
          "--echo on then -?: the program's help: %r" % out.stdout[:80])
    check(os.listdir(ctx.dir) == [], "nothing written in the working directory: %s" % os.listdir(ctx.dir))


if __name__ == "__main__":
    run_tests([test_help_version_and_an_unknown_option_of_every_program,
               test_zorvad_usage_names_every_switch_option_variable_and_file,
               test_program_switches_after_a_device], needs_tmux=False)
