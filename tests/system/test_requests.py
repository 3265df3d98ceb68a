"""Requests from other programs: `vantroo --new-shortcut FOLDER`."""

import os
import socket
import subprocess
import time
import unittest

from harness import SETTLE, VANTROO, SessionTest, wait_for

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

    def test_client_without_vantroo_says_so(self):
        self.app.terminate()
        self.app.wait(timeout=10)
        result = subprocess.run([VANTROO, "--new-shortcut", "/tmp"], env=self.s.env,
                                capture_output=True, text=True, timeout=15)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("not running", result.stderr)
        self.assertEqual(result.stderr.count("\n"), 1)


if __name__ == "__main__":
    unittest.main()
