"""Vantroo as a screen reader and a keyboard-only user meet it: the names and
roles its windows publish on the accessibility bus (AT-SPI, read with
pyatspi, as Orca reads them), the order Tab visits the controls in, and a
shortcut created, edited and deleted without the mouse."""

import unittest

import tray
from accessibility import AccessibleCase, describe, focused, nodes
from harness import ALT, CTRL, ctrl_alt, shortcuts_ini, wait_for

MAIN = ("frame", "Orbelle Vantroo")
NEW_DIALOG = ("dialog", "New Folder Shortcut - Vantroo")
EDIT_DIALOG = ("dialog", "Edit Folder Shortcut - Vantroo")
NO_SHORTCUTS = "Currently, there are no folder shortcuts defined."

F7, F8 = 0x76, 0x77

WEAK_OPTION = 'Warn when selected shortcut key combination is "weak."'
CONFIRM_OPTION = "Confirm on exit button click."
# The Linux desktop's words for the last two options.
DOUBLE_CLICK_OPTION = ("Double-click on folder in Folder Shortcuts edits shortcut instead of opening "
                       "the file manager.")
STARTUP_OPTION = "Run Vantroo automatically when you log in."
DIALOGS_OPTION = "In Open and Save dialogs, go to the folder there"
WEB_LINK = "https://www.example.com/vantroo"
MAIL_LINK = "Email: vantroo@example.com"

# What Tab visits on each page, from the page's tab on: the order of
# the page's controls (a disabled button is passed over), then the buttons
# below the pages, then round to the tab again.
TAB_ORDER = {
    "Folder Shortcuts": [("push button", "New Shortcut"), ("list", "Folder shortcuts")],
    "Options": [("check box", WEAK_OPTION), ("check box", CONFIRM_OPTION),
                ("check box", DOUBLE_CLICK_OPTION), ("check box", DIALOGS_OPTION),
                ("check box", STARTUP_OPTION)],
    "About": [("link", WEB_LINK), ("link", MAIL_LINK)],
}
BOTTOM_BUTTONS = [("push button", "Help"), ("push button", "Exit"), ("push button", "Tray")]


class AccessibilityTest(AccessibleCase):
    def start(self, entries, *args):
        self.s.write_settings(shortcuts_ini(entries, {"ConfirmExit": 0}))
        self.proc = self.s.vantroo(*args)

    def wait_focus(self, expected, what=None):
        return self.wait_tree(lambda tree: describe(focused(tree)) == expected,
                              what or "the focus on {}".format(expected))

    def press(self, key, expected):
        """Presses key and waits until the focus is on expected (role, name)."""
        self.s.key(key)
        return self.wait_focus(expected, "{} to bring the focus to {} (it is on {})".format(
            key, expected, describe(focused(self.tree()))))

    def key_by_keyboard(self, held, key, folder):
        """In the dialog, from the folder box: Tab past the browse button to
        the key field holding held, press key, Tab to OK (Tab leaves the key
        field, it is never recorded) and press it with Space. Answers the
        row that then stands in the list."""
        self.press("Tab", ("push button", "Browse for folder"))
        self.press("Tab", ("text", "HotKey: " + held))
        self.press(key, ("text", "HotKey: Ctrl+Alt+" + key))
        self.press("Tab", ("push button", "OK"))
        self.s.key("space")
        row = "Ctrl+Alt+{}, {}".format(key, folder)
        self.wait_tree(lambda tree: ("list item", row) in self.published(tree, MAIN), "the row " + row)
        return row

    def select_row_by_keyboard(self):
        self.s.key("Down")
        self.wait_tree(lambda tree: any("selected" in n["states"] for n in nodes(tree, MAIN)
                                        if n["role"] == "list item"), "the row selected")

    def test_controls_publish_their_names_and_roles(self):
        folder = self.folder("Documents")
        self.start([(folder, ctrl_alt("d")), ("/mnt/backup", 0)])
        tree = self.wait_tree(lambda tree: MAIN in self.published(tree, None), "the main window on the bus")
        main = self.published(tree, MAIN)
        expected = [
            ("page tab list", "About"),
            ("page tab", "Folder Shortcuts"), ("page tab", "Options"), ("page tab", "About"),
            ("push button", "New Shortcut"), ("push button", "Edit Selected"),
            ("push button", "Delete Selected"),
            ("list", "Folder shortcuts"),
            # A row in words: its key, then its folder.
            ("list item", "Ctrl+Alt+D, " + folder), ("list item", "(No HotKey), /mnt/backup"),
            ("check box", WEAK_OPTION), ("check box", CONFIRM_OPTION),
            # Read whole, though its caption wraps on the page.
            ("check box", DOUBLE_CLICK_OPTION), ("check box", DIALOGS_OPTION), ("check box", STARTUP_OPTION),
            ("label", "Orbelle Vantroo"), ("label", "Version 1.3"),
            ("link", WEB_LINK), ("link", MAIL_LINK),
            ("push button", "Help"), ("push button", "Exit"), ("push button", "Tray"),
        ]
        for control in expected:
            self.assertIn(control, main)
        # Nothing that takes the focus goes without a name.
        unnamed = [node["role"] for node in nodes(tree, MAIN)
                   if "focusable" in node["states"] and not node["name"] and node["role"] != "filler"]
        self.assertEqual(unnamed, [])

        # The dialog, as a request opens it: the key field has the focus.
        self.s.vantroo("--new-shortcut", folder, wait_ready=False)
        tree = self.wait_focus(("text", "HotKey: None"))
        dialog = nodes(tree, NEW_DIALOG)
        self.assertEqual([describe(node) for node in dialog], [
            ("label", "Folder:"), ("text", "Folder:"), ("push button", "Browse for folder"),
            ("label", "HotKey:"), ("text", "HotKey: None"),
            ("push button", "OK"), ("push button", "Cancel"),
        ])
        self.assertEqual(dialog[1]["text"], folder)
        self.assertIn("Click to browse to a folder.", dialog[2]["description"])
        # The name follows the keys as they are recorded.
        self.press("F7", ("text", "HotKey: Ctrl+Alt+F7"))
        self.press("shift+F7", ("text", "HotKey: Shift+Ctrl+Alt+F7"))
        self.press("BackSpace", ("text", "HotKey: None"))

        self.press("Tab", ("push button", "OK"))
        self.press("Tab", ("push button", "Cancel"))
        self.s.key("space")
        self.wait_tree(lambda tree: not nodes(tree, NEW_DIALOG), "the dialog to close")

    def test_every_object_shown_on_every_page_has_a_name(self):
        self.start([(self.folder("Documents"), ctrl_alt("d"))])
        self.wait_focus(("page tab", "About"))
        for page in ("About", "Options", "Folder Shortcuts"):
            if page != "About":
                self.press("Left", ("page tab", page))
            tree = self.tree()
            # Fillers and panes only hold others; everything a reader stops
            # at, pictures included, says what it is or is not there.
            unnamed = [node["role"] for node in nodes(tree, MAIN)
                       if "showing" in node["states"] and not node["name"]
                       and node["role"] not in ("filler", "layered pane", "panel")]
            self.assertEqual(unnamed, [], page)

    def test_tray_menu_is_on_the_bus_while_open_and_the_keys_walk_it(self):
        folder = self.folder("Documents")
        self.start([(folder, ctrl_alt("d"))], "tray")

        def open_menus(tree):
            return [node for node in nodes(tree) if node["role"] == "popup menu" and "showing" in node["states"]]
        self.assertEqual(open_menus(self.tree()), [])
        tray.open_menu(self.s)
        menu = open_menus(self.wait_tree(open_menus, "the tray menu on the bus"))[0]
        self.assertEqual(menu["name"], "Orbelle Vantroo")
        self.assertEqual([describe(node) for node in menu["children"] if node["role"] == "menu item"], [
            ("menu item", folder + "\tCtrl+Alt+D"), ("menu item", "Configure Shortcuts"),
            ("menu item", "Configure Options"), ("menu item", "About Vantroo"), ("menu item", "Help"),
            ("menu item", "Exit Vantroo")])
        # The keys move through it as a reader follows: the folder, then
        # past the separator to Configure Shortcuts, which opens the window.
        self.press("Down", ("menu item", folder + "\tCtrl+Alt+D"))
        self.press("Down", ("menu item", "Configure Shortcuts"))
        self.s.key("Return")
        tree = self.wait_tree(lambda tree: MAIN in self.published(tree, None), "the main window")
        self.assertEqual(open_menus(tree), [])

    def test_tab_visits_every_page_in_order(self):
        self.start([])
        self.wait_focus(("page tab", "About"))
        for page, left_presses in (("About", 0), ("Options", 1), ("Folder Shortcuts", 1)):
            for _ in range(left_presses):
                self.press("Left", ("page tab", page))
            visited = []
            for _ in range(len(TAB_ORDER[page]) + len(BOTTOM_BUTTONS) + 1):
                self.s.key("Tab")
                before = visited[-1] if visited else ("page tab", page)
                tree = self.wait_tree(lambda tree: describe(focused(tree)) not in (None, before),
                                      "Tab to move on from {}".format(before))
                visited.append(describe(focused(tree)))
            self.assertEqual(visited, TAB_ORDER[page] + BOTTOM_BUTTONS + [("page tab", page)])
            # And back: Shift+Tab from the tab goes to the last button.
            self.press("shift+Tab", BOTTOM_BUTTONS[-1])
            self.press("Tab", ("page tab", page))

    def test_keyboard_alone_creates_edits_and_deletes_a_shortcut(self):
        folder = self.folder("Projects")
        self.start([])
        self.wait_focus(("page tab", "About"))
        self.press("Left", ("page tab", "Options"))
        self.press("Left", ("page tab", "Folder Shortcuts"))

        # New: the folder typed, a key recorded, OK.
        self.press("Tab", ("push button", "New Shortcut"))
        self.press("space", ("text", "Folder:"))
        self.s.xdotool("type", "--delay", "20", folder)
        self.wait_tree(lambda tree: [n["text"] for n in nodes(tree, NEW_DIALOG) if n["role"] == "text"][:1]
                       == [folder], "the folder typed")
        self.key_by_keyboard("None", "F7", folder)
        self.assertIn("0ShortCut={}".format(CTRL | ALT | F7), self.s.read_settings())

        # Edit: the row chosen with the arrow keys, Shift+Tab to Edit.
        self.wait_focus(("push button", "New Shortcut"))
        self.press("Tab", ("list", "Folder shortcuts"))
        self.select_row_by_keyboard()
        self.press("shift+Tab", ("push button", "Edit Selected"))
        self.press("space", ("text", "Folder:"))
        self.assertIn(EDIT_DIALOG, self.published(self.tree(), None))
        self.key_by_keyboard("Ctrl+Alt+F7", "F8", folder)
        self.assertIn("0ShortCut={}".format(CTRL | ALT | F8), self.s.read_settings())

        # Delete: the row chosen again, Shift+Tab to Delete, which comes first.
        tree = self.wait_tree(lambda tree: not nodes(tree, EDIT_DIALOG), "the dialog to close")
        if describe(focused(tree)) != ("list", "Folder shortcuts"):
            # Edit lost its row and with it the focus, which went on to the list.
            self.press("Tab", ("list", "Folder shortcuts"))
        self.select_row_by_keyboard()
        self.press("shift+Tab", ("push button", "Edit Selected"))
        self.press("shift+Tab", ("push button", "New Shortcut"))
        self.press("shift+Tab", ("push button", "Delete Selected"))
        self.s.key("space")
        tree = self.wait_tree(lambda tree: ("label", NO_SHORTCUTS) in self.published(tree, MAIN),
                              "the status line to say there is no shortcut")
        self.assertFalse([n for n in nodes(tree, MAIN) if n["role"] == "list item"])
        self.assertNotIn("ShortCut=", self.s.read_settings())


if __name__ == "__main__":
    unittest.main()
