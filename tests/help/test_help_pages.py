"""The two help pages made from help/help_index.html.in: each says only what
holds on its platform, both have the same sections in the same order, and
each names what its users look for."""

import os
import re
import subprocess
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# What only one platform's page may name.
ONLY = {
    "linux": ["XDG_CONFIG_HOME", "~/.config", "autostart", "Linux", "Nautilus", "Thunar", "Dolphin"],
    "windows": ["%APPDATA%", "HKEY_", "Explorer", "vantroo.exe", "--add-explorer-verb", "taskbar"],
}
# What each page must tell its users.
MUST = {
    "linux": ["~/.config/vantroo/vantroo.ini", "vantroo --new-shortcut FOLDER", "vantroo.INI", "vantroo --list",
              "--add FOLDER [KEY]", "--remove FOLDER [KEY]", "--force"],
    "windows": ["%APPDATA%\\Vantroo\\vantroo.ini", "vantroo.INI", "CurrentVersion\\Run", "HKEY_CURRENT_USER",
                "--add-explorer-verb", "vantroo.exe --new-shortcut FOLDER", "after 10 seconds", "UTF-16",
                "vantroo.exe --list", "--add FOLDER [KEY]", "--remove FOLDER [KEY]", "--force"],
}


def page(platform, folder):
    out = os.path.join(folder, platform + ".html")
    subprocess.run(["cmake", "-DPLATFORM=" + platform, "-DINPUT=" + os.path.join(ROOT, "help", "help_index.html.in"),
                    "-DOUTPUT=" + out, "-P", os.path.join(ROOT, "cmake", "HelpPage.cmake")], check=True)
    with open(out, encoding="utf-8") as f:
        return f.read()


class HelpPages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as folder:
            cls.pages = {platform: page(platform, folder) for platform in ONLY}

    def test_each_page_names_only_what_holds_on_its_platform(self):
        for platform, text in self.pages.items():
            self.assertNotIn("<!--", text, platform)
            for other, words in ONLY.items():
                for word in words:
                    if other == platform:
                        continue
                    self.assertNotIn(word, text, f"the {platform} page names {word!r}")
            for word in MUST[platform]:
                self.assertIn(word, text, f"the {platform} page lacks {word!r}")

    def test_both_pages_have_the_same_sections_each_listed_at_the_top(self):
        sections = {p: re.findall(r'<h2 id="([^"]+)"', t) for p, t in self.pages.items()}
        links = {p: re.findall(r'href="#([^"]+)"', t[t.index("<nav>"):t.index("</nav>")])
                 for p, t in self.pages.items()}
        # Binding the keys in the desktop's own configuration is a Wayland matter.
        linux_only = {"bindkeys"}
        self.assertEqual([s for s in sections["linux"] if s not in linux_only], sections["windows"])
        self.assertEqual(links["linux"], sections["linux"])
        self.assertEqual(links["windows"], sections["windows"])

    def test_a_marker_left_open_is_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            broken = os.path.join(folder, "broken.in")
            with open(broken, "w") as f:
                f.write("<p>a <!-- windows -->b</p>")
            result = subprocess.run(["cmake", "-DPLATFORM=linux", "-DINPUT=" + broken,
                                     "-DOUTPUT=" + os.path.join(folder, "out.html"), "-P",
                                     os.path.join(ROOT, "cmake", "HelpPage.cmake")], capture_output=True, text=True)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn("without", result.stderr)


if __name__ == "__main__":
    unittest.main()
