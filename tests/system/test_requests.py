"""Requests from other programs: `vantroo --new-shortcut FOLDER`."""

import os
import re
import signal
import socket
import subprocess
import time
import unittest

from harness import SETTLE, TIMEOUT, VANTROO, SessionTest, button_centre, wait_for

CTRL_ALT_K = 0x4000 | 0x8000 | 0x4B
DIALOG = "New Folder Shortcut - Vantroo"


class NewShortcutRequest(SessionTest):

    def setUp(self):
        super().setUp()
        self.s.write_settings("[Options]\nConfirmExit=0\nRunOnStarup=0\n")
        self.app = self.s.vantroo("tray")
        self.sock = os.path.join(self.s.runtime, "vantroo", "requests.sock")

    def client(self, *args, **kwargs):
        return subprocess.Popen([VANTROO, "--new-shortcut", *args], env=self.s.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kwargs)

    def test_dialog_opens_filled_in_and_the_client_waits_for_it(self):
        folder = self.folder("my projects & more")
        client = self.client(folder)
        dialog = wait_for(lambda: self.s.windows(DIALOG), what="the dialog")[0]
        self.assertIsNone(client.poll(), "the client must wait until the dialog is closed")

        # The focus is in the key field: the combination typed lands there.
        self.s.x("xdotool", "windowactivate", "--sync", dialog)
        self.s.key("ctrl+alt+k")
        self.s.key("Tab", "space")  # to OK, and press it
        self.assertEqual(client.wait(timeout=15), 0, client.stderr.read())
        client.stderr.close()
        client.stdout.close()

        settings = wait_for(lambda: "0ShortCut" in self.s.read_settings() and self.s.read_settings(),
                            what="the new shortcut saved")
        self.assertIn("0Path={}\n".format(folder), settings)
        self.assertIn("0ShortCut={}\n".format(CTRL_ALT_K), settings)
        self.s.key("ctrl+alt+k")
        self.assertEqual(self.s.wait_opened(1), [folder])

    def test_the_window_shown_by_a_second_start_leaves_the_dialog_in_front(self):
        # No tray here: a second start has the running copy show its window,
        # while the dialog is open; the window must not cover the dialog
        # that blocks it.
        client = self.client(self.folder("asked"))
        dialog = wait_for(lambda: self.s.windows(DIALOG), what="the dialog")[0]
        second = self.s.vantroo(wait_ready=False)
        self.assertEqual(second.wait(timeout=TIMEOUT), 0)
        window = wait_for(lambda: self.s.windows("Orbelle Vantroo", self.app.pid), what="the window")[0]

        def stacking():
            out = self.s.x("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
            return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]

        def dialog_in_front():
            order = stacking()
            return (int(dialog) in order and int(window) in order
                    and order.index(int(dialog)) > order.index(int(window))
                    and self.s.x("xdotool", "getactivewindow").strip() == dialog)
        wait_for(dialog_in_front, what="the dialog above the window, with the focus")
        self.s.click_until_gone(dialog, button_centre("ShortcutDialog.ui", "CancelButton"), self.app.pid)
        self.assertEqual(client.communicate(timeout=TIMEOUT), ("", ""))
        self.assertEqual(client.returncode, 0)

    def test_malformed_requests_change_nothing(self):
        before = self.s.read_settings()
        # Too long, and a client that hangs up halfway.
        for payload, half_close in ((b"/x" * 20000, True), (b"/tmp/partial", False)):
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as c:
                c.connect(self.sock)
                try:
                    c.sendall(payload)
                    if half_close:
                        c.shutdown(socket.SHUT_WR)
                        self.assertEqual(c.recv(16), b"", "an oversized request gets no answer")
                except (BrokenPipeError, ConnectionResetError):
                    pass
        # Let the server see both; a dialog would show within this time.
        time.sleep(0.5)
        self.assertEqual(self.s.windows(DIALOG), [])
        self.assertEqual(self.s.read_settings(), before)
        self.assertIsNone(self.app.poll())

    def test_a_stopped_copy_is_given_up_and_shows_no_dialog_afterwards(self):
        self.app.send_signal(signal.SIGSTOP)
        try:
            start = time.monotonic()
            client = self.client(self.folder("asked of a stopped copy"))
            out, err = client.communicate(timeout=TIMEOUT)
            waited = time.monotonic() - start
        finally:
            self.app.send_signal(signal.SIGCONT)
        self.assertEqual((client.returncode, out), (1, ""))
        self.assertEqual(err, "vantroo: The running Vantroo did not answer within 10 seconds (stopped, hung or "
                              "busy); nothing was changed.\n")
        self.assertGreaterEqual(waited, 9.5, "it gave the copy its 10 seconds")
        # A request sent after it is served, so the given-up one has been read.
        after = self.client(self.folder("asked later"))
        dialog = wait_for(lambda: self.s.windows(DIALOG), what="the later request's dialog")
        self.assertEqual(len(dialog), 1, "no dialog for the request whose caller gave up")
        self.s.click_until_gone(dialog[0], button_centre("ShortcutDialog.ui", "CancelButton"), self.app.pid)
        self.assertEqual(after.communicate(timeout=TIMEOUT), ("", ""))
        self.assertEqual(after.returncode, 0)
        time.sleep(SETTLE)  # a queued dialog would follow within this time
        self.assertEqual(self.s.windows(DIALOG), [])
        self.assertIsNone(self.app.poll())

    @unittest.skipUnless(os.geteuid() == 0, "needs root to act as another user")
    def test_request_from_another_user_is_refused(self):
        # Open the way to the socket for everyone, so that only Vantroo's
        # check of the peer stands in the way. The other user's client runs
        # nothing from the checkout, which may lie below a private folder.
        before = self.s.read_settings()
        for folder in (self.s.root, self.s.runtime, os.path.dirname(self.sock)):
            os.chmod(folder, 0o711)
        os.chmod(self.sock, 0o666)
        request = ("import socket, sys\n"
                   "c = socket.socket(socket.AF_UNIX)\n"
                   "c.connect(sys.argv[1])\n"
                   "print('connected', flush=True)\n"
                   "try:\n"
                   "    c.sendall(sys.argv[2].encode() + b'\\0')\n"
                   "    print('answer', c.recv(16))\n"
                   "except (BrokenPipeError, ConnectionResetError):\n"
                   "    print('answer', b'')\n")
        theirs = subprocess.run(
            ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--",
             "python3", "-c", request, self.sock, self.folder("theirs")],
            capture_output=True, text=True, timeout=15)
        self.assertEqual(theirs.stdout.splitlines(), ["connected", "answer b''"], theirs.stderr)
        time.sleep(SETTLE)  # a dialog would show within this time
        self.assertEqual(self.s.windows(DIALOG), [])
        self.assertEqual(self.s.read_settings(), before)
        self.assertIsNone(self.app.poll())



class StartedByARequest(SessionTest):
    """`vantroo --new-shortcut` without a running Vantroo, as a file
    manager's action runs it: Vantroo starts in the tray and shows the
    dialog; two such starts at once leave one Vantroo and both dialogs."""

    OK_BUTTON = button_centre("ShortcutDialog.ui", "OkButton")

    def setUp(self):
        super().setUp()
        self.s.write_settings("[Options]\nConfirmExit=0\nRunOnStarup=0\n")
        self.boxes = []
        # The started Vantroo is no child of the test: ended here.
        self.addCleanup(self.stop_started)

    def stop_started(self):
        for pid in self.vantroos():
            os.kill(pid, signal.SIGTERM)

    def vantroos(self):
        """Pids of the Vantroo processes of this session."""
        found = []
        for entry in os.listdir("/proc"):
            try:
                with open("/proc/{}/environ".format(entry), "rb") as f:
                    env = f.read().split(b"\0")
                exe = os.readlink("/proc/{}/exe".format(entry))
            except (OSError, ValueError):
                continue
            if (exe == os.path.realpath(VANTROO)
                    and "XDG_RUNTIME_DIR={}".format(self.s.runtime).encode() in env):
                found.append(int(entry))
        return found

    def client(self, folder):
        # Its output through pipes, as a file manager reads it: the client's
        # end must not wait for the Vantroo it started.
        return subprocess.Popen([VANTROO, "--new-shortcut", folder], env=self.s.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def dialog(self):
        """The dialog once shown; every message box seen meanwhile is kept."""
        def look():
            self.boxes += self.s.message_boxes()
            return self.s.windows(DIALOG)
        return wait_for(look, what="the dialog")[0]

    def accept_all(self, clients):
        """Clicks OK in each dialog shown until every client has its answer.
        A click that a busy server gives the window before it is in place is
        lost, so it is made again; one taken by the next dialog accepts
        that one, which is wanted as well. Never two dialogs at once."""
        def done():
            return all(c.poll() is not None for c in clients)

        def click():
            self.boxes += self.s.message_boxes()
            shown = self.s.windows(DIALOG)
            self.assertLessEqual(len(shown), 1, "one dialog at a time")
            for window in shown:
                self.s.xdotool("mousemove", "--window", window, *map(str, self.OK_BUTTON), "click", "1")
            ended = sum(c.poll() is not None for c in clients)
            try:
                return wait_for(lambda: done() or sum(c.poll() is not None for c in clients) > ended,
                                timeout=2) and done()
            except AssertionError:
                return False
        wait_for(click, timeout=4 * TIMEOUT, interval=0, what="every client answered")

    def saved_folders(self):
        text = self.s.read_settings()
        return sorted(line.split("=", 1)[1] for line in text.splitlines()
                      if re.match(r"\d+Path=", line))

    def test_the_client_starts_vantroo_in_the_tray_and_waits_for_the_dialog(self):
        folder = self.folder("asked")
        client = self.client(folder)
        dialog = self.dialog()
        pid = int(self.s.x("xdotool", "getwindowpid", dialog))
        self.assertIsNone(client.poll(), "the client must wait until the dialog is closed")
        with open("/proc/{}/cmdline".format(pid), "rb") as f:
            self.assertEqual(f.read().split(b"\0")[1], b"--tray-for-requests")
        self.assertEqual(self.s.windows("Vantroo", pid), [], "no window but the dialog (and its tray icon)")

        self.accept_all([client])
        out, err = client.communicate(timeout=TIMEOUT)
        self.assertEqual((client.returncode, out, err), (0, "", ""))
        wait_for(lambda: self.saved_folders() == [folder], what="the shortcut saved")
        # Vantroo stays in the tray and takes the next request itself.
        self.assertEqual(self.vantroos(), [pid])
        second = self.folder("next")
        again = self.client(second)
        self.assertEqual(int(self.s.x("xdotool", "getwindowpid", self.dialog())), pid)
        self.accept_all([again])
        self.assertEqual(again.communicate(timeout=TIMEOUT), ("", ""))
        self.assertEqual(again.returncode, 0)
        self.assertEqual(self.vantroos(), [pid])
        self.assertEqual(self.boxes, [])

    def test_two_starts_at_once_leave_one_vantroo_and_both_dialogs(self):
        for round in range(3):
            folders = [self.folder("race{}-{}".format(round, i)) for i in range(2)]
            clients = [self.client(f) for f in folders]
            self.accept_all(clients)
            for c in clients:
                out, err = c.communicate(timeout=TIMEOUT)
                self.assertEqual((c.returncode, err), (0, ""))
            # The copy that lost the race may still be on its way out.
            wait_for(lambda: len(self.vantroos()) == 1, what="one Vantroo (have {})".format(self.vantroos()))
            saved = wait_for(lambda: len(self.saved_folders()) == 2 * (round + 1) and self.saved_folders(),
                             what="both shortcuts saved")
            self.assertTrue(set(folders) <= set(saved), saved)
            self.assertEqual(self.boxes, [], "no box of a second copy")
            # Every round starts with no Vantroo.
            pids = self.vantroos()
            self.stop_started()
            wait_for(lambda: not any(os.path.exists("/proc/{}".format(p)) for p in pids),
                     what="Vantroo ended")

    def test_without_a_display_the_client_says_why(self):
        env = dict(self.s.env)
        del env["DISPLAY"]
        result = subprocess.run([VANTROO, "--new-shortcut", "/tmp"], env=env,
                                capture_output=True, text=True, timeout=TIMEOUT)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, "vantroo: Vantroo is not running, and starting it failed "
                                        "(exit status 1).\n")
        self.assertEqual(self.vantroos(), [])


if __name__ == "__main__":
    unittest.main()
