#!/usr/bin/env python3
"""zorvad-cli monitor --read on a large capture: the time to read it (wall, and user + system CPU of
the one thread), and the peak resident memory, for a 10 MB and a 100 MB file, to show that memory
does not grow with the file. Also convert of the 100 MB pcap to the exchange log.

The capture is a pcap as the monitor writes it (link type 147): a station's master polling 16
addresses at 9600 baud, a tick an exchange, with a wrong check byte now and then, a silent address
and noise, so that every path of the framing, the pairing and the statistics is taken.
"""
import argparse
import os
import resource
import struct
import subprocess
import sys
import tempfile
import time

CHARACTER_US = 1042


def frame(address, command, number=b"000800", status=b"0"):
    body = bytearray(b"\x01" + ("%02X" % address).encode() + command + b"\x02" + number + b"000000" + b"0" + status +
                     b"00\x03")
    check = 0
    for b in body[1:]:
        check ^= b
    return bytes(body + bytes([check]))


def write_capture(path, size):
    requests = [frame(a, b"4") for a in range(1, 17)]
    replies = [frame(a, b"4", b"000800", b"0") for a in range(1, 17)]
    bad = bytearray(replies[2])
    bad[22] ^= 0xFF
    replies[2] = bytes(bad)
    with open(path, "wb") as f:
        f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 147))
        t = 1_700_000_000 * 1_000_000
        written = 24
        chunk = []
        k = 0
        while written < size:
            a = k % 16
            last = t + 22 * CHARACTER_US
            packet = b">" + requests[a]
            chunk.append(struct.pack("<IIII", last // 1_000_000, last % 1_000_000, 24, 24) + packet)
            written += 40
            if a == 4:  # silent: the master waits out the link's time-out
                t += 7 * 54925
            else:
                reply_last = last + 4000 + 23 * CHARACTER_US
                if a == 7:
                    noise = b"?\xff\x00\x7e"
                    stamp = reply_last - 23 * CHARACTER_US
                    chunk.append(struct.pack("<IIII", stamp // 1_000_000, stamp % 1_000_000, 4, 4) + noise)
                    written += 20
                chunk.append(struct.pack("<IIII", reply_last // 1_000_000, reply_last % 1_000_000, 24, 24) + b"<" +
                             replies[a])
                written += 40
                t += 54925
            k += 1
            if len(chunk) > 10000:
                f.write(b"".join(chunk))
                chunk = []
        f.write(b"".join(chunk))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=os.path.join(os.environ.get("BUILD", "build"), "zorvad-cli"))
    parser.add_argument("--megabytes", type=int, default=100)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        print("%-34s %8s %8s %10s" % ("", "wall s", "CPU s", "peak RSS"))
        for megabytes in (args.megabytes // 10, args.megabytes):
            path = os.path.join(folder, "line-%d.pcap" % megabytes)
            write_capture(path, megabytes * 1_000_000)
            # Each run in a child of its own, so that the peak memory is that run's alone.
            probe = [sys.executable, "-c",
                     "import resource,subprocess,sys;subprocess.run(sys.argv[1:],stdout=subprocess.DEVNULL,check=True);"
                     "u=resource.getrusage(resource.RUSAGE_CHILDREN);"
                     "print(u.ru_utime+u.ru_stime,u.ru_maxrss)"]
            for what, argv in (("monitor --read --json --stats", [args.cli, "--json", "monitor", "--stats", "--read", path]),
                               ("convert to .log", [args.cli, "convert", path, path + ".log"])):
                start = time.monotonic()
                out = subprocess.run(probe + argv, capture_output=True, check=True).stdout.decode().split()
                wall = time.monotonic() - start
                print("%-34s %8.2f %8.2f %7d KB" % ("%s, %d MB" % (what, megabytes), wall, float(out[0]), int(out[1])))


if __name__ == "__main__":
    main()
