#pragma once
// Every word Vantroo shows in its windows, menus and message boxes. Both
// toolkits draw these, so they say the same, and a translation has one home.
// Words that name the system around Vantroo (the file manager, how programs
// start with the session) differ by platform: each composition fills in
// PlatformTexts.

#include <string>

namespace vantroo {

// The caption of the message boxes; on Windows also the name of the
// single-instance mutex, which other copies look for.
inline constexpr const char* kApplicationTitle = "Vantroo";
// The main window's caption, the tray icon's tooltip, the about page's title.
inline constexpr const char* kProductName = "Orbelle Vantroo";
inline constexpr const char* kMakerName = "Orbelle Software";

// The build's version ("1.3.1.2") and the product's ("1.3").
const char* BuildVersion();
const char* ProductVersion();

// ---- main window ------------------------------------------------------------

inline constexpr const char* kShortcutsPageCaption = "Folder Shortcuts";
inline constexpr const char* kOptionsPageCaption = "Options";
inline constexpr const char* kAboutPageCaption = "About";
inline constexpr const char* kHelpButtonCaption = "Help";
inline constexpr const char* kExitButtonCaption = "Exit";
inline constexpr const char* kTrayButtonCaption = "Tray";
inline constexpr const char* kNewButtonCaption = "New Shortcut";
inline constexpr const char* kEditButtonCaption = "Edit Selected";
inline constexpr const char* kDeleteButtonCaption = "Delete Selected";
inline constexpr const char* kNoShortcutsStatus = "Currently, there are no folder shortcuts defined.";
// What a screen reader calls the shortcut list.
inline constexpr const char* kShortcutListName = "Folder shortcuts";
// A list row's key column for a shortcut without a key.
inline constexpr const char* kNoKeyRowText = "(No HotKey)";

inline constexpr const char* kWarnWeakKeyOption = "Warn when selected shortcut key combination is \"weak.\"";
inline constexpr const char* kConfirmExitOption = "Confirm on exit button click.";

// The platform's words for the options page.
struct PlatformTexts {
    std::string DoubleClickEditsOption;  // the double-click check box
    std::string RunAtStartupOption;      // the start-up check box
};

// ---- about page -------------------------------------------------------------

// "Version 1.3"
std::string AboutVersionText();
inline constexpr const char* kAboutText =
    "Vantroo is a free program. Enjoy!\n\nVisit our web site for more of our software.";
// The web site's address, shown as it is.
inline constexpr const char* kWebSiteAddress = "https://www.example.com/vantroo";
inline constexpr const char* kEmailCaption = "Email: vantroo@example.com";
inline constexpr const char* kEmailAddress = "mailto:vantroo@example.com?subject=Orbelle%20Vantroo";
inline constexpr const char* kCopyrightText =
    "Copyright \xC2\xA9 2026 Orbelle Software\n1 Example Way, Sampletown, Nowhereland";

// ---- tray menu --------------------------------------------------------------

inline constexpr const char* kShowShortcutsItemCaption = "Configure Shortcuts";
inline constexpr const char* kShowOptionsItemCaption = "Configure Options";
inline constexpr const char* kAboutItemCaption = "About Vantroo";
inline constexpr const char* kHelpItemCaption = "Help";
inline constexpr const char* kExitItemCaption = "Exit Vantroo";

// ---- shortcut dialog --------------------------------------------------------

// The dialog's own caption, until a command gives it one.
inline constexpr const char* kShortcutDialogCaption = "New Folder Shortcut";
inline constexpr const char* kNewShortcutCaption = "New Folder Shortcut - Vantroo";
inline constexpr const char* kEditShortcutCaption = "Edit Folder Shortcut - Vantroo";
inline constexpr const char* kFolderLabelCaption = "Folder:";
inline constexpr const char* kKeyLabelCaption = "HotKey:";
inline constexpr const char* kBrowseButtonCaption = "...";
inline constexpr const char* kOkButtonCaption = "OK";
inline constexpr const char* kCancelButtonCaption = "Cancel";
inline constexpr const char* kFolderEditTip =
    "Path of folder the shortcut will point to. Click \"...\" to browse a folder.";
inline constexpr const char* kBrowseButtonTip = "Click to browse to a folder.";
inline constexpr const char* kKeyFieldTip =
    "The HotKey combination of the shortcut. Click here and then perform the key combination you desire "
    "for the shortcut.";
// What a screen reader calls the browse button, and the key field holding no key.
inline constexpr const char* kBrowseButtonName = "Browse for folder";
inline constexpr const char* kEmptyKeyFieldName = "None";
// The folder chooser's title.
inline constexpr const char* kBrowseTitle = "Select folder for shortcut.";

// ---- messages ---------------------------------------------------------------

inline constexpr const char* kMustDefineFolder = "You must define a folder.";
inline constexpr const char* kUnableToRegister =
    "Unable to register shortcut.  Another system shortcut with the same hotkey probably exists.";
inline constexpr const char* kUnableToRegisterFirstSentence = "Unable to register shortcut.";
inline constexpr const char* kWeakKeyCaption = "Shortcut Warning";
inline constexpr const char* kWeakKeyWarning =
    "Warning: the shortcut key combination you have chosen is \"weak.\"\n"
    "Shortcuts should have two or more modifiers (Alt, Ctrl, or Shift) to avoid interfering with "
    "other applications.\nAre you sure you want to use this shortcut?";
inline constexpr const char* kFolderWarningCaption = "Folder Warning";
inline constexpr const char* kFolderWarning =
    "The folder you have selected is either invalid or is a removable drive without media present.\n"
    "Are you sure you wish to specify this folder?";
inline constexpr const char* kExitQuestionCaption = "Confirmation";
inline constexpr const char* kExitQuestion = "Exit Vantroo?";
// What a second copy shows before it ends.
inline constexpr const char* kAlreadyActive =
    "Vantroo is already active.\nLeft-click the golden folder icon in the tray, next to the clock.";

// A hot key's folder is gone.
std::string MissingFolderText(const std::string& path);

// What --version prints.
std::string VersionReport();

}  // namespace vantroo
