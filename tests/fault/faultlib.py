"""Helpers shared by the fault tests: the system-test harness, process
figures from /proc and the FULL switch between quick (ctest) and full runs."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "system"))

import harness  # noqa: E402  (the path above first)

# For a Vantroo built with AddressSanitizer: freed memory is held back in a
# quarantine of up to 256 MB, which would read as VmRSS growth. Other builds
# ignore the variable.
os.environ.setdefault("ASAN_OPTIONS", "quarantine_size_mb=0")

# Full runs give the figures in docs/RELIABILITY.md; ctest runs the quick form.
FULL = os.environ.get("VANTROO_FAULT_FULL") == "1"


def scale(full, quick):
    return full if FULL else quick


def figure(name, text):
    """Prints one result line, collected into docs/RELIABILITY.md by hand."""
    print("FIGURE {}: {}".format(name, text), flush=True)


button_centre = harness.button_centre


def fd_count(pid):
    return len(os.listdir("/proc/{}/fd".format(pid)))


def fd_targets(pid):
    """What each open descriptor of pid refers to, sorted: a path, or a
    kind with its inode, e.g. socket:[1234] or anon_inode:[eventfd]."""
    targets = []
    folder = "/proc/{}/fd".format(pid)
    for fd in os.listdir(folder):
        try:
            targets.append(os.readlink(os.path.join(folder, fd)))
        except OSError:
            pass
    return sorted(targets)


def status_field(pid, name):
    """A numeric field of /proc/pid/status, e.g. VmRSS (kB) or Threads."""
    with open("/proc/{}/status".format(pid)) as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    raise KeyError(name)


def zombies(pid):
    """Children of pid that have ended and were not reaped (ps --ppid)."""
    out = subprocess.run(["ps", "--ppid", str(pid), "-o", "pid=,stat="], capture_output=True,
                         text=True).stdout
    return [line.split()[0] for line in out.splitlines() if "Z" in line.split()[1]]


def children(pid):
    out = subprocess.run(["ps", "--ppid", str(pid), "-o", "pid="], capture_output=True,
                         text=True).stdout
    return out.split()


def in_private_mounts():
    """Re-runs this script in a mount namespace of its own when it is root, so
    the mounts a test makes vanish with it. Answers whether mounting works."""
    if os.geteuid() != 0:
        return False
    if os.environ.get("VANTROO_FAULT_MOUNTS") == "private":
        return True
    if subprocess.run(["unshare", "-m", "--propagation", "private", "true"],
                      capture_output=True).returncode != 0:
        return False
    os.environ["VANTROO_FAULT_MOUNTS"] = "private"
    os.execvp("unshare", ["unshare", "-m", "--propagation", "private", sys.executable,
                          os.path.abspath(sys.argv[0]), *sys.argv[1:]])
    return True  # not reached
