"""The plain polling loop a field engineer would write with pyserial: one status request to each
address in turn, read the 23-byte reply, next address. The benchmarks' peer: run it with Debian's
/usr/bin/python3, where python3-serial installs.

Usage: status_loop.py DEVICE BAUD [FIRST LAST]
"""
import signal
import sys

import serial


def request(address):
    frame = bytearray(b"\x01" + b"%02X" % address + b"4\x02" + b"0" * 16 + b"\x03")
    check = 0
    for b in frame[1:]:
        check ^= b
    frame.append(check)
    return bytes(frame)


def main():
    device, baud = sys.argv[1], int(sys.argv[2])
    first, last = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) > 4 else (1, 16)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    port = serial.Serial(device, baud, timeout=0.5)
    address = first
    try:
        while True:
            port.write(request(address))
            reply = port.read(23)
            if len(reply) != 23:
                print("address %d: no reply" % address, file=sys.stderr)
            address = address + 1 if address < last else first
    except KeyboardInterrupt:
        pass
    port.close()


if __name__ == "__main__":
    main()
