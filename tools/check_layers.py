#!/usr/bin/env python3
"""Refuses an include that points up the layers: core -> modes -> link -> screen -> base -> pc.

pc/host/ and sim/ sit beside the program: they may use pc/ and nothing of the program, and only
pc/host/ itself and the composition roots in programs/ may include a host header. cli/ (the command-line
client) sits beside core/: it may use modes/ and everything below, and nothing of the program uses it.
Inside cli/, the monitor (cli/monitor/) and the gateway (cli/gateway/) do not include each other, the
views of the line's events (cli/record/) include neither, nor the check and its report (cli/report/),
which may use cli/record/ but neither the monitor nor the gateway.
capture/ holds the file formats of recorded lines (pcap, pcapng, traces, the exchange log): it uses
pc/ alone, and everything above pc/ may use it, the simulator and the client alike.
pc/internal/ holds how the PC's parts reach each other: only pc/ and pc/host/ include it.
"""
import pathlib
import re
import sys

RANK = {"pc": 0, "base": 1, "screen": 2, "link": 3, "modes": 4, "core": 5, "cli": 5}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# The terminal, the serial devices, the signals, the descriptors and Windows' own calls are the host
# side's alone.
HOST_HEADER = re.compile(r'^\s*#\s*include\s*<((n?cursesw?/)?n?curses\.h|termios\.h|csignal|signal\.h|poll\.h|'
                         r'pty\.h|sys/ioctl\.h|unistd\.h|fcntl\.h|io\.h|windows\.h)>')


def layer(path: str, include: bool = False) -> str | None:
    if path.startswith("pc/host/"):
        return "host"
    if path.startswith("pc/internal/"):
        return "internal" if include else "pc"
    top = path.split("/", 1)[0]
    return top if top in RANK or top in ("sim", "capture") else None


def allowed(source: str, target: str) -> bool:
    if target == "internal":
        return source in ("pc", "host")
    if target == "host":
        return source == "host"
    if target == "capture":
        return source not in ("pc", "host")
    if source == "capture":
        return target == "pc"
    if source == "sim":
        return target in ("pc", "sim")
    if source == "host":
        return target in ("pc", "host")
    if target == "sim":
        return False
    if target in ("core", "cli"):
        return source == target
    return RANK[target] <= RANK[source]


# Inside the client: which of its subsystems a subsystem may not include.
CLI_WALLS = {
    "monitor": {"gateway"},
    "gateway": {"monitor"},
    "record": {"monitor", "gateway", "report"},
    "report": {"monitor", "gateway"},
}


def cli_part(path: str) -> str | None:
    parts = path.split("/")
    return parts[1] if len(parts) > 2 and parts[0] == "cli" else None


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = []
    for file in sorted(root.rglob("*")):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        rel = file.relative_to(root).as_posix()
        source = layer(rel)
        if source is None:
            continue
        for number, line in enumerate(file.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            if source != "host" and HOST_HEADER.match(line):
                faults.append(f"{rel}:{number}: {source}/ may not include the host header {line.strip()[9:]}")
                continue
            match = INCLUDE.match(line)
            if not match:
                continue
            walled = CLI_WALLS.get(cli_part(rel) or "", set())
            if cli_part(match.group(1)) in walled:
                faults.append(f"{rel}:{number}: cli/{cli_part(rel)}/ may not include {match.group(1)}")
                continue
            target = layer(match.group(1), include=True)
            if target is not None and not allowed(source, target):
                faults.append(f"{rel}:{number}: {source}/ may not include {match.group(1)}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print("includes point down only: core -> modes -> link -> screen -> base -> pc", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
