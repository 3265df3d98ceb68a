"""A key shown is a key that works, on X11 with a real tray: a stored key
another program (sxhkd) holds when Vantroo starts is marked "not bound" in
the list, the tray menu and `vantroo --list`, and the user is told once by
a notification from the tray icon, never a box; Vantroo's own key pressed in
the dialog's key field goes into the field, and OK names its holder. Read
through the accessibility bus, as a screen reader would."""

import unittest

import tray
from accessibility import AccessibleCase, describe, focused, nodes
from harness import ctrl_alt, shortcuts_ini, wait_for

MAIN = ("frame", "Orbelle Vantroo")
NEW_DIALOG = ("dialog", "New Folder Shortcut - Vantroo")


class KeyStatusTest(AccessibleCase):

    def test_a_key_another_program_holds_at_start_is_marked_and_told_once(self):
        held, free = self.folder("held"), self.folder("free")
        peer = self.s.start_sxhkd(["ctrl+alt+h"])
        peer.wait_holds("ctrl+alt+h")
        self.s.write_settings(shortcuts_ini([(held, ctrl_alt("h")), (free, ctrl_alt("j"))], {"ConfirmExit": 0}))
        self.proc = self.s.vantroo("tray")

        listing = wait_for(lambda: (lambda out: out if "not bound" in out else None)(self.s.cli("--list").stdout),
                           what="--list marking the held key")
        self.assertEqual(sorted(listing.splitlines()), sorted([
            "Ctrl+Alt+H\t{}\tnot bound".format(held), "Ctrl+Alt+J\t{}".format(free)]))

        # The tray menu, as it opens.
        tray.open_menu(self.s)
        def menu_items(tree):
            menus = [n for n in nodes(tree) if n["role"] == "popup menu" and "showing" in n["states"]]
            return [describe(n) for n in menus[0]["children"] if n["role"] == "menu item"] if menus else None
        items = menu_items(self.wait_tree(menu_items, "the tray menu on the bus"))
        self.assertIn(("menu item", held + "\tCtrl+Alt+H (not bound)"), items)
        self.assertIn(("menu item", free + "\tCtrl+Alt+J"), items)
        self.s.key("Escape")
        tray.wait_menu_closed(self.s)

        # The list's row, once the window is shown.
        tray.left_click_icon(self.s)
        tree = self.wait_tree(lambda t: ("list item", "Ctrl+Alt+H (not bound), " + held) in self.published(t, MAIN),
                              "the row marked not bound")
        self.assertIn(("list item", "Ctrl+Alt+J, " + free), self.published(tree, MAIN))
        # Told once, by the tray icon's notification, with no box.
        self.assertEqual(self.s.message_boxes(self.proc.pid), [])
        self.assertEqual(self.s.stop(self.proc), 0)
        told = "These hot keys are not bound, so pressing them opens nothing: Ctrl+Alt+H."
        self.assertEqual(self.proc.stderr.read().count(told), 1)

    def test_vantroos_own_key_pressed_in_the_key_field_goes_into_it(self):
        own = self.folder("own")
        self.s.write_settings(shortcuts_ini([(own, ctrl_alt("k"))], {"ConfirmExit": 0}))
        self.proc = self.s.vantroo()
        # A request opens the dialog with the key field focused.
        asked = self.folder("asked")
        self.s.vantroo("--new-shortcut", asked, wait_ready=False)
        self.wait_tree(lambda t: describe(focused(t)) == ("text", "HotKey: None"), "the key field focused")
        self.s.key("ctrl+alt+k")
        self.wait_tree(lambda t: describe(focused(t)) == ("text", "HotKey: Ctrl+Alt+K"),
                       "Ctrl+Alt+K in the key field")
        self.assertEqual(self.s.opened(), [], "the press opened nothing")
        # Tab leaves the key field (which records Return like any key) for OK.
        self.s.key("Tab")
        self.wait_tree(lambda t: describe(focused(t)) == ("push button", "OK"), "the focus on OK")
        self.s.key("space")
        box = self.s.wait_message_box(self.proc.pid)
        self.assertEqual(self.s.message_box_text(box),
                         "Unable to register shortcut.  Ctrl+Alt+K is used by Vantroo for \u201c{}\u201d.".format(own))


if __name__ == "__main__":
    unittest.main()
