"""The listener a field engineer would write with pyserial: read whatever the line brings and print
it in hexadecimal, nothing more. The monitor benchmark's peer: run it with Debian's /usr/bin/python3,
where python3-serial installs.

Usage: hex_loop.py DEVICE BAUD
"""
import signal
import sys

import serial


def main():
    device, baud = sys.argv[1], int(sys.argv[2])
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    port = serial.Serial(device, baud, timeout=None)
    try:
        while True:
            data = port.read(port.in_waiting or 1)
            print(data.hex(" "), flush=True)
    except KeyboardInterrupt:
        pass
    port.close()


if __name__ == "__main__":
    main()
