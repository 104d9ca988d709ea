#!/usr/bin/env python3
"""The long options of every program: --help, --version, an unknown option, a device given both ways."""
import argparse
import os
import re
import subprocess
import sys
import tempfile

VERSION_FILE = os.path.join(os.path.dirname(__file__), "..", "..", "base", "Version.h")


def expected_version():
    with open(VERSION_FILE, encoding="utf-8") as f:
        return re.search(r'#define ZORVAD_VERSION "([^"]+)"', f.read()).group(1)


class Results:
    def __init__(self):
        self.failed = 0

    def check(self, name, ok, detail=""):
        print(("ok   " if ok else "FAIL ") + name + ("" if ok or not detail else ": " + detail))
        if not ok:
            self.failed += 1


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, timeout=20,
                          env=dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvad", required=True)
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()
    cli = os.path.join(os.path.dirname(args.zorvad), "zorvad-cli")
    programs = [args.zorvad, args.sim, cli]
    version = expected_version()
    results = Results()
    work = tempfile.mkdtemp(prefix="zorvad-options-")

    for program in programs:
        name = os.path.basename(program)
        out = run([program, "--version"], work)
        text = out.stdout.decode("utf-8", "replace")
        results.check(name + " --version", out.returncode == 0 and text.startswith(name + " (ZORVAD) " + version + "\n")
                      and ("Версия " + version) in text, repr(text))

        out = run([program, "--help"], work)
        text = out.stdout.decode("utf-8", "replace")
        results.check(name + " --help in Russian", out.returncode == 0 and "Использование: " + name in text
                      and "--version" in text, text[:200])

        out = run([program, "--no-such-option"], work)
        err = out.stderr.decode("utf-8", "replace")
        results.check(name + " refuses an unknown option", out.returncode == 2 and "--no-such-option" in err, err)
        results.check(name + " says so in the one form of every program",
                      err == name + ": неизвестный параметр «--no-such-option»\nПодробнее: " + name + " --help\n", err)
        results.check(name + " writes nothing on standard output then", out.stdout == b"", repr(out.stdout))

    # zorvad: the usage text names every switch, option, variable and file.
    text = run([args.zorvad, "--help"], work).stdout.decode()
    for word in ("--com1", "--com2", "--sim", "-19200", "-2400", "-m", "-d", "-?", "ZORVAD_COM1", "ZORVAD_COM2",
                 "zorvad.cfg", "zorvad.log"):
        results.check("zorvad --help names " + word, word in text)
    # The program's own help switch still works after a device given with a separate value.
    for device in (["--com1", "/dev/null"], ["--com1=/dev/null"], ["--com2", "sim"]):
        out = run([args.zorvad] + device + ["-?"], work)
        results.check("%s then -?: the program's help" % " ".join(device),
                      out.returncode == 0 and "zorvad.exe [-1|2" in out.stdout.decode("utf-8", "replace"),
                      repr(out.stdout[:80]))
    out = run([args.zorvad, "--com1"], work)
    results.check("--com1 without a device: exit 2", out.returncode == 2 and b"--com1" in out.stderr, repr(out.stderr))
    results.check("nothing written in the working directory", os.listdir(work) == [], str(os.listdir(work)))

    print("%d failed" % results.failed)
    return 0 if results.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
