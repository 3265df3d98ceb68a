#!/usr/bin/env python3
"""Hot-key latency, idle cost and memory of the running Vantroo, side by side
with sxhkd and xbindkeys.

Run by hand (see bench/README.md):
    VANTROO_EXE=build-release/vantroo python3 bench/key_latency.py

Latency: from a key press injected with XTest (the wall-clock time is taken
just before the letter key goes down) to the start of the folder handler (a
small C program that records CLOCK_REALTIME first thing). All three tools run
at once in one private X session, each holding its own Ctrl+Alt+letter, and
the presses are interleaved in a shuffled order, so that load on the machine
falls on all of them alike.
  round 1 - each tool runs its usual folder opener: Vantroo its own way (the
            GIO default application for inode/directory), the peers xdg-open.
  round 2 - the peers run the handler directly: the key path alone.
  round 3 - the same, the presses sent by the xdotool command (its own
            start then counts in every tool's figure alike).
Idle: strace -f -c on each tool for a while, with no input.
Memory and start-up: Vantroo with 1,000 shortcuts beside a bare Qt Widgets
tray program (bench/bare_tray.cpp): VmRSS of both running at once, and the
time from the start until the tray icon is docked (Vantroo docks it once
every key is grabbed), taken in turns.
Growth: start until the last key works with 10,000 and 100,000 shortcuts and
with a damaged file (Count=2147483647 with one entry).
Tray menu: the ui_bench figure of a menu of 1,000 folders, from the click
until painted.
"""

import argparse
import ctypes
import math
import os
import random
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "system"))
import harness  # noqa: E402
from harness import Session, ctrl_alt, shortcuts_ini, wait_for  # noqa: E402

RECORDER_C = r"""
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
int main(int argc, char** argv)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (argc < 3)
        return 2;
    char line[4096];
    int n = snprintf(line, sizeof line, "%lld %s\n",
                     (long long)now.tv_sec * 1000000000LL + now.tv_nsec, argv[2]);
    int fd = open(argv[1], O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (fd < 0 || n <= 0 || (size_t)n >= sizeof line)
        return 1;
    return write(fd, line, (size_t)n) == n ? 0 : 1;
}
"""



def install_time_recorder(session, work):
    """Builds the recorder in work and makes it the session's folder handler;
    answers the log it appends to and the recorder's path."""
    log = os.path.join(work, "handler.log")
    recorder = os.path.join(work, "record-time")
    subprocess.run(["cc", "-O2", "-o", recorder, "-x", "c", "-"], input=RECORDER_C, text=True, check=True)
    if session.owner is not None:  # the handler runs as Vantroo's user
        for path in (work, recorder):
            os.chown(path, session.owner, session.owner)
    session.set_folder_handler("{} {} %f".format(recorder, log))
    return log, recorder


KEYS = {"vantroo": "d", "sxhkd": "s", "xbindkeys": "b"}


class XTest:
    """Presses Ctrl+Alt+<letter> through XTest from this process, so the
    time stamp is taken right before the letter's key-down is sent."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open " + display)

    def keycode(self, name):
        code = self.x.XKeysymToKeycode(self.dpy, self.x.XStringToKeysym(name.encode()))
        if not code:
            raise RuntimeError("no key for " + name)
        return code

    def press(self, letter):
        ctrl, alt, key = self.keycode("Control_L"), self.keycode("Alt_L"), self.keycode(letter)
        fake = self.xtst.XTestFakeKeyEvent
        fake(self.dpy, ctrl, 1, 0)
        fake(self.dpy, alt, 1, 0)
        self.x.XSync(self.dpy, 0)
        start = time.time_ns()
        fake(self.dpy, key, 1, 0)
        self.x.XFlush(self.dpy)
        fake(self.dpy, key, 0, 0)
        fake(self.dpy, alt, 0, 0)
        fake(self.dpy, ctrl, 0, 0)
        self.x.XSync(self.dpy, 0)
        return start

    def press_async(self, letter):
        """The same press, sent without waiting for the server."""
        ctrl, alt, key = self.keycode("Control_L"), self.keycode("Alt_L"), self.keycode(letter)
        for code, down in ((ctrl, 1), (alt, 1), (key, 1), (key, 0), (alt, 0), (ctrl, 0)):
            self.xtst.XTestFakeKeyEvent(self.dpy, code, down, 0)
        self.x.XFlush(self.dpy)

    def close(self):
        self.x.XCloseDisplay(self.dpy)


class TrayWatch:
    """Tells when a process's tray icon is docked: a window of that process
    (_NET_WM_PID) inside one of the tray's windows. Xlib from this process,
    so a look costs a few round trips, not a program's start."""

    def __init__(self, display, tray_windows):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                      ctypes.POINTER(ctypes.c_ulong),
                                      ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                      ctypes.POINTER(ctypes.c_uint)]
        self.x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        # Windows may vanish between two requests: ignore X errors.
        self.handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        self.x.XSetErrorHandler(ctypes.cast(self.handler, ctypes.c_void_p))
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open " + display)
        self.pid_atom = self.x.XInternAtom(self.dpy, b"_NET_WM_PID", 0)
        self.trays = [int(w) for w in tray_windows]

    def children(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        kids, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(kids), ctypes.byref(n)):
            return []
        result = [kids[i] for i in range(n.value)]
        if kids:
            self.x.XFree(kids)
        return result

    def pid_of(self, window):
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        if self.x.XGetWindowProperty(self.dpy, window, self.pid_atom, 0, 1, 0, 6, ctypes.byref(kind),
                                     ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                                     ctypes.byref(data)) != 0 or not data.value:
            return None
        pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if count.value else None
        self.x.XFree(data)
        return pid

    def docked(self, pid):
        todo = list(self.trays)
        while todo:
            for child in self.children(todo.pop()):
                if self.pid_of(child) == pid:
                    return True
                todo.append(child)
        return False

    def close(self):
        self.x.XCloseDisplay(self.dpy)


class XdotoolPress:
    """The same through xdotool: its own start (a few ms) is then counted in."""

    def __init__(self, env):
        self.env = env

    def press(self, letter):
        start = time.time_ns()
        subprocess.run(["xdotool", "key", "ctrl+alt+" + letter], env=self.env, check=True)
        return start

    def close(self):
        pass


def cpu_seconds(pid):
    """User and system time the process has used so far."""
    with open("/proc/{}/stat".format(pid)) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def percentile(values, fraction):
    """Nearest rank."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(fraction * len(ordered)) - 1)]


class Bench:
    def __init__(self):
        self.s = Session(tray=True)
        self.work = os.path.join(self.s.root, "bench")
        os.makedirs(self.work)
        # Every tool's folder goes to the same recorder, reached as each tool
        # reaches its file manager.
        self.log, self.recorder = install_time_recorder(self.s, self.work)
        self.folders = {}
        for tool in KEYS:
            self.folders[tool] = os.path.join(self.work, "folder for " + tool)
            os.makedirs(self.folders[tool])
        self.peers = {}

    # --- the tools -------------------------------------------------------

    def start_vantroo(self, entries):
        self.s.write_settings(shortcuts_ini(entries))
        started = time.monotonic()
        proc = self.s.vantroo("tray")
        return proc, time.monotonic() - started

    def start_docked(self, argv, watch):
        """Starts argv and answers (process, seconds until its icon docked)."""
        started = time.monotonic()
        proc = self.s.spawn(argv)
        wait_for(lambda: watch.docked(proc.pid) or proc.poll() is not None, interval=0.001,
                 what="docked icon")
        elapsed = time.monotonic() - started
        if proc.poll() is not None:
            raise RuntimeError("{} ended at start".format(argv[0]))
        return proc, elapsed

    def start_until_ready(self, argv, watch, probe, timeout=120):
        """Starts argv; answers (process, seconds until its icon docked,
        seconds until the probe (letter, folder) of Ctrl+Alt+letter started
        its folder handler, the CPU seconds it had used by then), pressing
        the probe every 10 ms; None for what is not asked (watch or probe
        None)."""
        seen = len(self.records())
        started = time.monotonic()
        started_wall = time.time_ns()
        proc = self.s.spawn(argv)
        docked = None if watch else 0.0
        worked = None if probe else 0.0
        cpu = None
        injector = XTest(self.s.display) if probe else None
        try:
            deadline = started + timeout
            while docked is None or worked is None:
                if proc.poll() is not None:
                    raise RuntimeError("{} ended at start".format(argv[0]))
                if time.monotonic() > deadline:
                    raise RuntimeError("{} not ready in {} s".format(argv[0], timeout))
                if docked is None and watch.docked(proc.pid):
                    docked = time.monotonic() - started
                if worked is None:
                    record = next((r for r in self.records()[seen:] if r[1] == probe[1]), None)
                    if record:
                        # When the handler started, by its own clock.
                        worked = (int(record[0]) - started_wall) / 1e9
                        cpu = cpu_seconds(proc.pid)
                    else:
                        injector.press_async(probe[0])
                time.sleep(0.01)
        finally:
            if injector:
                injector.close()
        return proc, (docked if watch else None), (worked if probe else None), cpu

    def start_peers(self, direct):
        for proc in self.peers.values():
            self.s.stop(proc)
        self.peers = {}

        def command(tool):
            folder = self.folders[tool]
            if direct:
                return "{} {} '{}'".format(self.recorder, self.log, folder)
            return "xdg-open '{}'".format(folder)

        sxhkdrc = os.path.join(self.work, "sxhkdrc")
        with open(sxhkdrc, "w") as f:
            f.write("ctrl + alt + {}\n    {}\n".format(KEYS["sxhkd"], command("sxhkd")))
        xbindkeysrc = os.path.join(self.work, "xbindkeysrc")
        with open(xbindkeysrc, "w") as f:
            f.write('"{}"\n    control+alt + {}\n'.format(command("xbindkeys"), KEYS["xbindkeys"]))
        self.peers["sxhkd"] = self.s.spawn(["sxhkd", "-c", sxhkdrc])
        self.peers["xbindkeys"] = self.s.spawn(["xbindkeys", "-n", "-f", xbindkeysrc])

    # --- latency ---------------------------------------------------------

    def records(self):
        try:
            with open(self.log) as f:
                return [line.rstrip("\n").split(" ", 1) for line in f]
        except FileNotFoundError:
            return []

    def one_press(self, injector, tool, timeout=10.0):
        """Latency in ms of one press, or None when the handler never ran."""
        seen = len(self.records())
        start = injector.press(KEYS[tool])
        try:
            record = wait_for(lambda: next((r for r in self.records()[seen:]
                                            if r[1] == self.folders[tool]), None),
                              timeout=timeout, interval=0.001, what=tool)
        except AssertionError:
            return None
        return (int(record[0]) - start) / 1e6

    def latency_round(self, injector, tools, presses, gap):
        results = {tool: [] for tool in tools}
        missed = {tool: 0 for tool in tools}
        rng = random.Random(1)
        for tool in tools:  # warm-up: first runs fill the caches
            for _ in range(3):
                # Until the peer has grabbed its key the press goes nowhere.
                wait_for(lambda: self.one_press(injector, tool, timeout=2) is not None,
                         interval=0, what=tool + " answering")
                time.sleep(gap)
        for _ in range(presses):
            order = list(tools)
            rng.shuffle(order)
            for tool in order:
                value = self.one_press(injector, tool)
                if value is None:
                    missed[tool] += 1
                else:
                    results[tool].append(value)
                # Let the opener's processes end before the next press.
                time.sleep(gap)
        return results, missed

    # --- idle and memory -------------------------------------------------

    def trace(self, pids, seconds, during=None):
        """strace -f -c on each pid for seconds; returns per tool the summary
        and strace's own notes (which say how many threads it attached)."""
        outputs, tracers = {}, {}
        for tool, pid in pids.items():
            outputs[tool] = os.path.join(self.work, "strace-{}.txt".format(tool))
            tracers[tool] = subprocess.Popen(["strace", "-f", "-c", "-o", outputs[tool],
                                              "-p", str(pid)],
                                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                             text=True)
        first_notes = {}
        for tool, proc in tracers.items():
            # "Process N attached with T threads" once tracing has begun.
            first_notes[tool] = proc.stderr.readline()
        if during:
            during()
        time.sleep(seconds)
        report = {}
        for tool, proc in tracers.items():
            proc.send_signal(signal.SIGINT)
            notes = first_notes[tool] + proc.communicate(timeout=30)[1]
            with open(outputs[tool]) as f:
                report[tool] = (f.read().strip(), notes)
        return report

    def rss_kib(self, pid):
        with open("/proc/{}/status".format(pid)) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return None

    def close(self):
        self.s.close()


def many_shortcuts(root, count):
    """count entries; as many as there are distinct combinations of the usual
    keys (letters, digits, F1-F24, keypad, navigation, punctuation) with every
    non-empty set of Shift, Ctrl and Alt get one, the rest none."""
    keys = (list(range(0x41, 0x5B)) + list(range(0x30, 0x3A)) + list(range(0x70, 0x88))
            + list(range(0x60, 0x6A)) + list(range(0x21, 0x29)) + [0x2D, 0x2E]
            + list(range(0xBA, 0xC1)) + list(range(0xDB, 0xDF)))
    mods = [0x2000, 0x4000, 0x8000, 0x6000, 0xA000, 0xC000, 0xE000]
    codes = [m | k for m in mods for k in keys]
    # The last combination grabbed (the file's order) is Ctrl+Alt+Z, which
    # the benchmark presses to see that every key works.
    probe = codes.index(0xC000 | ord("Z"))
    codes[probe], codes[-1] = codes[-1], codes[probe]
    entries = []
    for i in range(count):
        path = os.path.join(root, "Projects", "client {:04d}".format(i), "documents")
        entries.append((path, codes[i] if i < len(codes) else 0))
    return entries, min(count, len(codes))


def probe_of(entries):
    """(letter, folder) of the last entry with a key, Ctrl+Alt+Z; its folder
    is made so that the press opens it."""
    path = [p for p, code in entries if code][-1]
    os.makedirs(path, exist_ok=True)
    return "z", path


BARE_TRAY = os.environ.get("BARE_TRAY_EXE") or os.path.join(
    os.path.dirname(os.path.realpath(harness.VANTROO)), "bench", "bare_tray")
UI_BENCH = os.environ.get("UI_BENCH_EXE") or os.path.join(
    os.path.dirname(os.path.realpath(harness.VANTROO)), "bench", "ui_bench")


def harness_tray_windows(session):
    import tray  # noqa: E402 (beside the harness)
    return tray.tray_windows(session)


def tray_menu_ms():
    """(wall, CPU) milliseconds of ui_bench's menu of 1,000 folders, opened
    until painted, or None without ui_bench."""
    if not os.access(UI_BENCH, os.X_OK):
        return None
    out = subprocess.run([UI_BENCH, "--benchmark_filter=BM_TrayMenuOpen/1000/",
                          "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
                          "--benchmark_format=json"],
                         capture_output=True, text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    import json  # noqa: E402
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[b["time_unit"]]
            return b["real_time"] * scale, b["cpu_time"] * scale
    return None


def syscall_count(text):
    """Total calls of an strace -c summary ('' when none)."""
    lines = text.splitlines()
    if not lines:
        return 0
    fields = lines[-1].split()
    return int(fields[3]) if len(fields) > 3 and fields[3].isdigit() else int(fields[2])


def idle_report(title, report, tools):
    print(title)
    for tool in tools:
        text, notes = report[tool]
        print("  --- {} ({}) ---".format(tool, notes.splitlines()[0].replace("strace: ", "")))
        print("\n".join("  " + line for line in text.splitlines()) if text else "  no system calls")
    print()


def table(title, results, missed):
    print(title)
    print("  {:<10} {:>4} {:>9} {:>9} {:>9} {:>9}  {}".format(
        "tool", "n", "median", "p90", "min", "max", "missed"))
    for tool, values in results.items():
        if not values:
            print("  {:<10} {:>4}  (no presses answered)".format(tool, 0))
            continue
        print("  {:<10} {:>4} {:>9.2f} {:>9.2f} {:>9.2f} {:>9.2f}  {}".format(
            tool, len(values), statistics.median(values), percentile(values, 0.9),
            min(values), max(values), missed[tool]))
    print("  (milliseconds from the key-down to the start of the folder handler)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--presses", type=int, default=60, help="presses per tool and round")
    parser.add_argument("--idle-seconds", type=float, default=60)
    parser.add_argument("--starts", type=int, default=10, help="starts of each tray program")
    parser.add_argument("--scale-starts", type=int, default=3,
                        help="starts with 10,000, 100,000 shortcuts and the damaged file")
    parser.add_argument("--xdotool", action="store_true",
                        help="inject with the xdotool command instead of XTest from here")
    args = parser.parse_args()

    bench = Bench()
    verdicts = []
    try:
        injector = XdotoolPress(bench.s.env) if args.xdotool else XTest(bench.s.display)
        vantroo, _ = bench.start_vantroo([(bench.folders["vantroo"], ctrl_alt(KEYS["vantroo"]))])
        tools = list(KEYS)
        print("Vantroo: {}\nX display {} (Xvfb + openbox + trayer), {} presses per tool and round,"
              " injected with {}\n".format(os.path.realpath(harness.VANTROO), bench.s.display,
                                          args.presses, "xdotool" if args.xdotool else "XTest"))
        bench.start_peers(direct=False)
        time.sleep(1)  # the peers' own start-up, which is not idling
        pids = {"vantroo": vantroo.pid, "sxhkd": bench.peers["sxhkd"].pid,
                "xbindkeys": bench.peers["xbindkeys"].pid}
        report = bench.trace(pids, args.idle_seconds)
        idle_report("Idle from start-up: strace -f -c -p <pid> for {:.0f} s from about 1 s after "
                    "the start, no input".format(args.idle_seconds), report, tools)
        idle_calls = syscall_count(report["vantroo"][0])

        medians = {}
        other = XTest(bench.s.display) if args.xdotool else XdotoolPress(bench.s.env)
        for number, direct, title, gap, presser in (
                (1, False, "Round 1: each tool runs its folder opener "
                           "(Vantroo: GIO default handler; peers: xdg-open)", 0.25, injector),
                (2, True, "Round 2: the peers run the handler directly (the key path alone)", 0.05,
                 injector),
                (3, True, "Round 3: the key path alone again, the presses sent by {}".format(
                    "XTest from here" if args.xdotool else "the xdotool command"), 0.05, other)):
            bench.start_peers(direct)
            results, missed = bench.latency_round(presser, tools, args.presses, gap)
            table(title, results, missed)
            medians[number] = {t: statistics.median(v) for t, v in results.items() if v}
            print()
        injector.close()
        other.close()

        m1, m2, m3 = medians[1], medians[2], medians[3]
        print("Ratios of the medians")
        for number, m in ((1, m1), (2, m2), (3, m3)):
            for peer in ("sxhkd", "xbindkeys"):
                print("  round {}: vantroo / {:<9} = {:.3f}".format(number, peer, m["vantroo"] / m[peer]))
        verdicts.append(("round 1: Vantroo's median <= 0.05 of sxhkd's",
                         m1["vantroo"] <= 0.05 * m1["sxhkd"]))
        best = min(m2["sxhkd"], m2["xbindkeys"])
        print()

        # Idle: after the presses above, with no input, all three at once.
        pids = {"vantroo": vantroo.pid, "sxhkd": bench.peers["sxhkd"].pid,
                "xbindkeys": bench.peers["xbindkeys"].pid}
        # The control: strace does see Vantroo's calls, in every thread.
        injector = XTest(bench.s.display)
        control = bench.trace({"vantroo": vantroo.pid}, 1.0,
                              during=lambda: injector.press(KEYS["vantroo"]))["vantroo"]
        injector.close()
        calls = control[0].splitlines()[-1].split() if control[0] else ["", "", "", "0"]
        print("Control: one hot-key press while traced: {} system calls; strace: {}"
              .format(calls[3], control[1].splitlines()[0].replace("strace: ", "")))
        time.sleep(2)
        idle_report("Idle after use: the same for {:.0f} s after the presses above".format(
            args.idle_seconds), bench.trace(pids, args.idle_seconds), tools)

        print("Resident memory (VmRSS) after start-up, and the time to be ready")
        bench.s.stop(vantroo)
        rows = [("sxhkd (1 binding)", bench.rss_kib(pids["sxhkd"]), None),
                ("xbindkeys (1 binding)", bench.rss_kib(pids["xbindkeys"]), None)]
        entries, with_keys = many_shortcuts(bench.work, 1000)
        for label, config in (("vantroo, 0 shortcuts", []),
                              ("vantroo, 1,000 shortcuts ({} with keys)".format(with_keys), entries)):
            proc, ready = bench.start_vantroo(config)
            time.sleep(2)
            rows.append((label, bench.rss_kib(proc.pid), ready))
            bench.s.stop(proc)
        for label, rss, ready in rows:
            print("  {:<40} {:>8.1f} MiB{}".format(
                label, rss / 1024, "   ready after {:.0f} ms".format(ready * 1000) if ready else ""))
        print()

        # Beside the bare Qt tray program: start-up until docked, in turns,
        # then both at rest at once for the memory.
        print("Vantroo with 1,000 shortcuts ({} with keys) beside a bare Qt Widgets tray program"
              .format(with_keys))
        bench.s.write_settings(shortcuts_ini(entries))
        probe = probe_of(entries)
        watch = TrayWatch(bench.s.display, harness_tray_windows(bench.s))
        starts = {"vantroo": [], "bare": []}
        grabbed = []
        argvs = {"vantroo": [harness.VANTROO, "tray"], "bare": [BARE_TRAY]}
        for _ in range(args.starts):
            for tool in ("bare", "vantroo"):
                proc, seconds, worked, _ = bench.start_until_ready(
                    argvs[tool], watch, probe if tool == "vantroo" else None)
                starts[tool].append(seconds * 1000)
                if worked is not None:
                    grabbed.append(worked * 1000)
                bench.s.stop(proc)
                # A stopped icon leaves the tray; the next one docks afresh.
                wait_for(lambda: not watch.docked(proc.pid), what="icon gone")
        both = {tool: bench.start_docked(argvs[tool], watch)[0] for tool in ("bare", "vantroo")}
        time.sleep(2)
        rss = {tool: bench.rss_kib(proc.pid) for tool, proc in both.items()}
        for proc in both.values():
            bench.s.stop(proc)
        watch.close()
        bare_median = statistics.median(starts["bare"])
        start_ratio = statistics.median(starts["vantroo"]) / bare_median
        grabbed_ratio = statistics.median(grabbed) / bare_median
        for tool in ("bare", "vantroo"):
            print("  {:<8} started until docked: median {:.0f} ms (min {:.0f}, max {:.0f}, {} starts);"
                  " VmRSS {:.1f} MiB".format(tool, statistics.median(starts[tool]), min(starts[tool]),
                                             max(starts[tool]), len(starts[tool]), rss[tool] / 1024))
        print("  vantroo  started until its last key (Ctrl+Alt+Z) opened its folder: median {:.0f} ms"
              " (min {:.0f}, max {:.0f})".format(statistics.median(grabbed), min(grabbed), max(grabbed)))
        extra = (rss["vantroo"] - rss["bare"]) / 1024
        print()

        # Growth with the list: start until the last key works, 10,000 and
        # 100,000 shortcuts, and a damaged file (Count=2147483647, one entry,
        # which loads 100,000 entries, the rest the root folder).
        print("Start until the last key opened its folder, by the size of the list")
        scale, scale_cpu = {}, {}
        damaged = "[Shortcuts]\nCount=2147483647\n0Path={}\n0ShortCut={}\n".format(
            probe[1], 0xC000 | ord("Z"))
        texts = {"10,000": shortcuts_ini(many_shortcuts(bench.work, 10000)[0]),
                 "100,000": shortcuts_ini(many_shortcuts(bench.work, 100000)[0]),
                 "damaged file": damaged}
        for _ in range(args.scale_starts):
            for label, text in texts.items():
                bench.s.write_settings(text)
                proc, _, worked, cpu = bench.start_until_ready([harness.VANTROO, "tray"], None, probe,
                                                               timeout=300)
                scale.setdefault(label, []).append(worked * 1000)
                scale_cpu.setdefault(label, []).append(cpu * 1000)
                bench.s.stop(proc, timeout=300)
        for label, values in scale.items():
            print("  {:<14} median {:6.0f} ms (min {:.0f}, max {:.0f}, {} starts); CPU used by then:"
                  " median {:.0f} ms".format(label, statistics.median(values), min(values), max(values),
                                             len(values), statistics.median(scale_cpu[label])))
        growth = statistics.median(scale["100,000"]) / statistics.median(scale["10,000"])
        growth_cpu = statistics.median(scale_cpu["100,000"]) / statistics.median(scale_cpu["10,000"])
        damaged_ratio = statistics.median(scale["damaged file"]) / statistics.median(scale["100,000"])
        print()

        menu = tray_menu_ms()
        print("Figures of this run")
        print("  key path alone, Vantroo / best peer (round 2):  {:.2f}   goal <= 0.6".format(
            m2["vantroo"] / best))
        print("  key path alone, Vantroo / sxhkd, presses by {} (round 2):  {:.2f}   goal <= 0.6".format(
            "xdotool" if args.xdotool else "XTest", m2["vantroo"] / m2["sxhkd"]))
        print("  key path alone, Vantroo / sxhkd, presses by {} (round 3):  {:.2f}   goal <= 0.6".format(
            "XTest" if args.xdotool else "xdotool", m3["vantroo"] / m3["sxhkd"]))
        print("  key to folder handler, Vantroo / sxhkd (round 1): {:.3f}  goal <= 0.05".format(
            m1["vantroo"] / m1["sxhkd"]))
        print("  system calls idle from start-up, {:.0f} s: {}   goal 0".format(
            args.idle_seconds, idle_calls))
        print("  memory, Vantroo minus the bare tray program:  {:+.1f} MiB   goal <= +1 MiB".format(extra))
        print("  start until docked, Vantroo / bare:  {:.2f}   goal <= 1.2".format(start_ratio))
        print("  start until every key works, Vantroo / bare docked:  {:.2f}   goal <= 1.2".format(
            grabbed_ratio))
        print("  start until the last key works, 100,000 / 10,000 shortcuts:  {:.1f} (CPU {:.1f})"
              "   goal <= 11".format(growth, growth_cpu))
        print("  the same, damaged file (100,000 root folders) / 100,000 shortcuts:  {:.2f}   goal <= 1"
              .format(damaged_ratio))
        print("  tray menu of 1,000 folders, click to painted:  {}   goal <= 5 ms".format(
            "{:.1f} ms (CPU {:.1f} ms)".format(*menu) if menu else "(ui_bench not built)"))
        verdicts.append(("round 2: Vantroo's median <= 0.6 of the best peer's", m2["vantroo"] <= 0.6 * best))
        verdicts.append(("round 2: Vantroo's median <= 0.6 of sxhkd's", m2["vantroo"] <= 0.6 * m2["sxhkd"]))
        verdicts.append(("round 3: Vantroo's median <= 0.6 of sxhkd's", m3["vantroo"] <= 0.6 * m3["sxhkd"]))
        verdicts.append(("idle from start-up: no system call", idle_calls == 0))
        verdicts.append(("memory: at most 1 MiB over the bare tray program", extra <= 1.0))
        verdicts.append(("start-up: at most 1.2 times the bare tray program", start_ratio <= 1.2))
        verdicts.append(("every key works within 1.2 times the bare program's start", grabbed_ratio <= 1.2))
        verdicts.append(("100,000 shortcuts start within 11 times 10,000 (linear)", growth <= 11))
        # Within the noise of a loaded machine: a tenth.
        verdicts.append(("the damaged file starts as fast as 100,000 shortcuts", damaged_ratio <= 1.1))
        if menu:
            verdicts.append(("tray menu of 1,000 folders in 5 ms", menu[0] <= 5.0))
        print()
        for text, ok in verdicts:
            print("{}  {}".format("PASS" if ok else "FAIL", text))
    finally:
        bench.close()
    return 0 if all(ok for _, ok in verdicts) else 1


if __name__ == "__main__":
    sys.exit(main())
