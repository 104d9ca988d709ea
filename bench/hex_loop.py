"""The listener a field engineer would write with pyserial: read whatever the line brings and print
it in hexadecimal, nothing more. The monitor benchmark's peer: run it with Debian's /usr/bin/python3,
where python3-serial installs.

Usage: hex_loop.py DEVICE BAUD [byte]
(byte: read a byte at a time, as the simplest such loop does; otherwise what is waiting, at least a byte)
"""
import signal
import sys

import serial


def main():
    device, baud = sys.argv[1], int(sys.argv[2])
    by_byte = len(sys.argv) > 3 and sys.argv[3] == "byte"
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    port = serial.Serial(device, baud, timeout=None)
    try:
        while True:
            data = port.read(1 if by_byte else port.in_waiting or 1)
            print(data.hex(" "), flush=True)
    except KeyboardInterrupt:
        pass
    port.close()


if __name__ == "__main__":
    main()
