"""The command line's shortcut commands, `vantroo --list/--add/--remove`, on
the real program: with Vantroo running in the tray (its keys change at once)
and with nothing running (the settings file alone, nothing started)."""

import fcntl
import os
import signal
import stat
import subprocess
import time
import unittest

from harness import TIMEOUT, SessionTest, ctrl_alt, shortcuts_ini, wait_for

UNABLE = ("Unable to register shortcut.  Another system shortcut with the same hotkey probably "
          "exists.")
WEAK = (" is a weak shortcut: shortcuts should have two or more modifiers (Alt, Ctrl, or Shift) to "
        "avoid interfering with other applications. Add --force to use it all the same.")
NO_ANSWER = ("vantroo: The running Vantroo did not answer within 10 seconds (stopped, hung or busy); nothing "
             "was changed.\n")
NOT_TRIED = ("vantroo: Vantroo is not running: the shortcut is saved, and its key is tried when "
             "Vantroo starts.\n")


class CommandLine(SessionTest):
    """Helpers shared by both ways."""

    def run_cli(self, *args, cwd=None, text=True):
        result = self.s.cli(*args, cwd=cwd, text=text)
        return result.returncode, result.stdout, result.stderr

    def missing(self, name):
        return os.path.join(self.s.root, name)


class WithNothingRunning(CommandLine):
    window_manager = False

    def setUp(self):
        super().setUp()
        self.docs = self.folder("docs")
        self.music = self.folder("music & more")
        self.s.write_settings("; my own note\n[Options]\nConfirmExit=0\nRunOnStarup=0\n" +
                              shortcuts_ini([(self.music, ctrl_alt("m"))])[:-1] + "\n")

    def assert_started_nothing(self):
        self.assertFalse(os.path.exists(self.s.request_socket()), "no Vantroo took requests")
        lock = os.path.join(self.s.runtime, "vantroo", "vantroo.lock")
        if os.path.exists(lock):
            with open(lock) as f:
                fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)  # raises while a Vantroo holds it

    def test_each_switch_on_the_settings_file(self):
        no_keyless = 'vantroo: No shortcut for "{m}" without a hot key.\n'
        cases = [
            # (arguments, exit status, standard output, standard error, entries afterwards or None
            # for the file unchanged)
            (("--list",), 0, "Ctrl+Alt+M\t{m}\n", "", None),
            (("--add", "docs", "ctrl + alt + d"), 0, "", NOT_TRIED, [("docs", "D"), ("music", "M")]),
            # A new entry goes before those of the same folder.
            (("--add", self.docs), 0, "", "", [("docs", None), ("docs", "D"), ("music", "M")]),
            # Loaded again, they keep the file's order.
            (("--list",), 0, "\t{d}\nCtrl+Alt+D\t{d}\nCtrl+Alt+M\t{m}\n", "", None),
            (("--add", self.docs, "Ctrl+Alt+M"), 1, "", "vantroo: Ctrl+Alt+M is already the hot key of {m}.\n",
             None),
            (("--add", "gone", "Ctrl+Alt+G"), 1, "",
             'vantroo: The folder "{gone}" is either invalid or is a removable drive without media '
             "present. Add --force to use it all the same.\n", None),
            (("--add", self.docs, "Alt+D"), 1, "", "vantroo: Alt+D" + WEAK + "\n", None),
            (("--add", self.docs, "Ctrl+Alt+Dee"), 1, "", 'vantroo: "Ctrl+Alt+Dee" is no key combination: '
             "write it as the list shows keys, e.g. Ctrl+Alt+D.\n", None),
            (("--add",), 2, "", "vantroo: --add needs a folder. See vantroo --help.\n", None),
            (("--remove", self.docs, "Ctrl+Alt+D"), 0, "", "", [("docs", None), ("music", "M")]),
            (("--remove", self.docs, "Ctrl+Alt+D"), 1, "",
             'vantroo: No shortcut for "{d}" with the hot key Ctrl+Alt+D.\n', None),
            (("--remove", self.docs + "/"), 0, "", "", [("music", "M")]),
            (("--add", "--force", "gone", "Alt+G"), 0, "", NOT_TRIED, [("gone", "G"), ("music", "M")]),
            (("--remove", self.music, ""), 1, "", no_keyless, None),
        ]
        names = {"docs": self.docs, "music": self.music, "gone": self.missing("gone")}
        codes = {"D": ctrl_alt("d"), "M": ctrl_alt("m"), "G": 0x8000 | ord("G")}
        fill = dict(m=self.music, d=self.docs, gone=self.missing("gone"))
        for args, status, out, err, entries in cases:
            with self.subTest(args=args):
                before = self.s.read_settings()
                self.assertEqual(self.run_cli(*args, cwd=self.s.root),
                                 (status, out.format(**fill), err.format(**fill)))
                after = self.s.read_settings()
                if entries is None:
                    self.assertEqual(after, before, "a refusal or a listing changes nothing")
                else:
                    expected = shortcuts_ini([(names[n], codes[k] if k else 0) for n, k in entries])
                    self.assertTrue(after.endswith(expected[expected.index("[Shortcuts]"):]), after)
                    self.assertTrue(after.startswith("; my own note\n"), after)
        self.assert_started_nothing()

    def test_a_read_only_settings_file_is_left_as_it_was(self):
        self.s.run_as_plain_user()
        self.s.write_settings(shortcuts_ini([(self.music, ctrl_alt("m"))]))
        os.chmod(self.s.settings_path(), 0o444)
        before = self.s.read_settings()
        for args in (("--add", self.docs, "Ctrl+Alt+D"), ("--remove", self.music)):
            with self.subTest(args=args):
                self.assertEqual(self.run_cli(*args),
                                 (1, "", "vantroo: Unable to write to {}.\n".format(self.s.settings_path())))
                self.assertEqual(self.s.read_settings(), before)
                self.assertEqual(stat.S_IMODE(os.stat(self.s.settings_path()).st_mode), 0o444)
        self.assertEqual(self.run_cli("--list"), (0, "Ctrl+Alt+M\t{}\n".format(self.music), ""))
        self.assertEqual(sorted(os.listdir(os.path.dirname(self.s.settings_path()))), ["vantroo.ini"])

    def test_an_unknown_switch_prints_the_usage_and_starts_nothing(self):
        status, out, err = self.run_cli("--lsit")
        self.assertEqual((status, out), (2, ""))
        self.assertTrue(err.startswith("vantroo: unknown switch --lsit\nUsage: vantroo [tray]\n"), err)
        status, out, err = self.run_cli("--help")
        self.assertEqual((status, err), (0, ""))
        for switch in ("tray", "--new-shortcut", "--list", "--add", "--force", "--remove", "--tray-for-requests",
                       "--hotkey", "--help", "--version"):
            self.assertIn("  " + switch, out)
        self.assert_started_nothing()


def read_c_quoted(field):
    """A field of `vantroo --list` as a script reads it: as it stands, or, in
    double quotes, with its C escapes undone."""
    if not field.startswith('"'):
        return field
    assert field.endswith('"'), field
    out, body, i = bytearray(), field[1:-1].encode(), 0
    while i < len(body):
        c = body[i]
        if c == ord("\\"):
            e = chr(body[i + 1])
            if e in "01234567":
                out.append(int(body[i + 1:i + 4], 8))
                i += 4
                continue
            out += {"t": b"\t", "n": b"\n", "r": b"\r"}.get(e, e.encode())
            i += 2
        else:
            out.append(c)
            i += 1
    return out.decode()


class WithVantrooRunning(CommandLine):
    window_manager = False

    def setUp(self):
        super().setUp()
        self.docs = self.folder("docs")
        self.s.write_settings("[Options]\nConfirmExit=0\nRunOnStarup=0\n")
        self.app = self.s.vantroo("tray")

    def press_until_opened(self, combination, count):
        def pressed():
            self.s.key(combination)
            try:
                return self.s.wait_opened(count, timeout=2)
            except AssertionError:
                return None
        return wait_for(pressed, interval=0, what=combination + " opening its folder")

    def test_keys_change_at_once_and_the_file_is_saved(self):
        self.assertEqual(self.run_cli("--add", self.docs, "Ctrl+Alt+K"), (0, "", ""))
        self.assertIn("0ShortCut={}\n".format(ctrl_alt("k")), self.s.read_settings())
        self.assertEqual(self.press_until_opened("ctrl+alt+k", 1), [self.docs])
        self.assertEqual(self.run_cli("--list"), (0, "Ctrl+Alt+K\t{}\n".format(self.docs), ""))

        # Two for one folder: without a key the first goes, which is the newer.
        self.assertEqual(self.run_cli("--add", self.docs, "Ctrl+Alt+J"), (0, "", ""))
        self.assertEqual(self.run_cli("--remove", self.docs), (0, "", ""))
        self.assertEqual(self.run_cli("--list"), (0, "Ctrl+Alt+K\t{}\n".format(self.docs), ""))
        self.assertNotIn("ShortCut={}\n".format(ctrl_alt("j")), self.s.read_settings())

        self.assertEqual(self.run_cli("--remove", self.docs, "ctrl+alt+k"), (0, "", ""))
        self.assertNotIn("[Shortcuts]", self.s.read_settings())
        # Its key is free again: another program may take it.
        peer = self.s.start_sxhkd(["ctrl+alt+k"])
        peer.wait_holds("ctrl+alt+k")
        self.assertIsNone(self.app.poll())

    def test_a_key_another_program_holds_is_refused(self):
        peer = self.s.start_sxhkd(["ctrl+alt+h"])
        peer.wait_holds("ctrl+alt+h")
        before = self.s.read_settings()
        self.assertEqual(self.run_cli("--add", self.docs, "Ctrl+Alt+H"), (1, "", "vantroo: " + UNABLE + "\n"))
        self.assertEqual(self.run_cli("--add", self.docs, "Alt+D"), (1, "", "vantroo: Alt+D" + WEAK + "\n"))
        self.assertEqual(self.run_cli("--add", self.missing("gone")),
                         (1, "", 'vantroo: The folder "{}" is either invalid or is a removable drive without '
                          "media present. Add --force to use it all the same.\n".format(self.missing("gone"))))
        self.assertEqual(self.s.read_settings(), before)
        self.assertEqual(self.run_cli("--list"), (0, "", ""))

    def test_a_stopped_copy_is_given_up_and_does_not_carry_out_the_command_later(self):
        before = self.s.read_settings()
        self.app.send_signal(signal.SIGSTOP)
        try:
            start = time.monotonic()
            outcome = self.run_cli("--add", self.docs, "Ctrl+Alt+K")
            waited = time.monotonic() - start
        finally:
            self.app.send_signal(signal.SIGCONT)
        self.assertEqual(outcome, (1, "", NO_ANSWER))
        self.assertGreaterEqual(waited, 9.5, "it gave the copy its 10 seconds")
        # Running again, it answers; the command whose caller gave up is not done.
        self.assertEqual(self.run_cli("--list"), (0, "", ""))
        self.assertEqual(self.s.read_settings(), before)
        peer = self.s.start_sxhkd(["ctrl+alt+k"])
        peer.wait_holds("ctrl+alt+k")
        self.assertIsNone(self.app.poll())

    def test_odd_folder_names_list_one_a_line_and_exactly_with_z(self):
        names = ["tab\there", "back\\slash", 'say "hi"', "plain ü"]
        folders = [self.folder(name) for name in names]
        for folder in folders:
            self.assertEqual(self.run_cli("--add", folder), (0, "", ""))
        # A line break cannot be stored: refused with the reason, nothing added.
        self.assertEqual(self.run_cli("--add", "--force", self.missing("line\nbreak")),
                         (1, "", 'vantroo: The folder "{}" cannot be stored: it holds a line break, and the '
                          "settings file keeps each folder on one line.\n".format(
                              self.missing("line\\nbreak"))))
        status, out, err = self.run_cli("--list")
        self.assertEqual((status, err), (0, ""))
        lines = out.split("\n")[:-1]
        self.assertEqual(len(lines), len(folders), out)
        listed = [read_c_quoted(line.split("\t", 1)[1]) for line in lines]
        self.assertEqual(sorted(listed), sorted(folders))
        for line in lines:
            field = line.split("\t", 1)[1]
            self.assertEqual(field.startswith('"'), "plain" not in field, line)

        status, raw, err = self.run_cli("--list", "-z", text=False)
        self.assertEqual((status, err), (0, b""))
        records = raw.split(b"\0")
        self.assertEqual(records[-1], b"")
        # Key, folder, the key's state (empty: it works): the folder is what
        # stands between the first tab and the last.
        self.assertEqual(sorted(r.split(b"\t", 1)[1].rsplit(b"\t", 1)[0].decode() for r in records[:-1]),
                         sorted(folders))
        self.assertTrue(all(r.endswith(b"\t") for r in records[:-1]), records)
        # And back: each name as read from the listing names its shortcut.
        for folder in listed:
            self.assertEqual(self.run_cli("--remove", folder), (0, "", ""))
        self.assertEqual(self.run_cli("--list"), (0, "", ""))

    def test_a_read_only_file_undoes_the_change_in_the_running_copy(self):
        self.s.stop(self.app)
        self.s.run_as_plain_user()
        self.app = self.s.vantroo("tray")
        os.chmod(self.s.settings_path(), 0o444)
        before = self.s.read_settings()
        self.assertEqual(self.run_cli("--add", self.docs, "Ctrl+Alt+K"),
                         (1, "", "vantroo: Unable to write to {}.\n".format(self.s.settings_path())))
        self.assertEqual(self.s.read_settings(), before)
        self.assertEqual(self.run_cli("--list"), (0, "", ""))
        # The key was given up again with the entry.
        peer = self.s.start_sxhkd(["ctrl+alt+k"])
        peer.wait_holds("ctrl+alt+k")


if __name__ == "__main__":
    unittest.main()
