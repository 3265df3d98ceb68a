"""The tests' one way to start a private X server: Xvfb on a display number
it picks itself (-displayfd), so parallel tests never collide, without a
server reset (a client connecting while the last one leaves would be
refused) and without TCP.

Imported by the Python tests; run as a program by the C++ tests:

    python3 xdisplay.py [--screen WxHxD] [-- XVFB_ARGS...]

prints the display (":N") once the server is ready, then keeps it until its
standard input closes, and ends it before exiting."""

import os
import select
import subprocess
import sys


def start_xvfb(screen="1024x768x24", extra_args=(), timeout=30):
    """Starts Xvfb and waits until it accepts clients; (process, ":N")."""
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", screen,
         "-nolisten", "tcp", "-noreset", *extra_args],
        pass_fds=(write_fd,), stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    try:
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_fd], [], [], timeout)
            chunk = os.read(read_fd, 16) if ready else b""
            if not chunk:
                proc.kill()
                proc.wait()
                raise RuntimeError("Xvfb did not start")
            number += chunk
    finally:
        os.close(read_fd)
    return proc, ":" + number.decode().strip()


def stop_xvfb(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main(argv):
    screen = "1024x768x24"
    extra = []
    if "--" in argv:
        extra = argv[argv.index("--") + 1:]
        argv = argv[:argv.index("--")]
    if len(argv) >= 2 and argv[0] == "--screen":
        screen = argv[1]
    proc, display = start_xvfb(screen, extra)
    try:
        print(display, flush=True)
        while sys.stdin.buffer.read(4096):
            pass
    finally:
        stop_xvfb(proc)


if __name__ == "__main__":
    main(sys.argv[1:])
