#pragma once
// Every word Vantroo shows in its windows, menus and message boxes. Both
// toolkits draw these, so they say the same, and a translation has one home.
// Words that name the system around Vantroo (the file manager, how programs
// start with the session) differ by platform: each composition fills in
// PlatformTexts.

#include <string>
#include <vector>

#include "hotkeys/HotKeyRegistrar.h"
#include "hotkeys/ShortcutCode.h"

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
inline constexpr const char* kSwitchFileDialogsOption = "In Open and Save dialogs, go to the folder there";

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

// ---- the settings file --------------------------------------------------------

// The file is there but could not be read: "Unable to read <path> (<reason>)".
std::string UnreadableSettingsText(const std::string& path, const std::string& reason);
// What the start says after that: the shortcuts stored there are missing,
// and nothing is saved over the file until it can be read.
std::string UnreadableAtStartText(const std::string& readError);
// A save refused because the file is there but could not be read, so that
// nothing it holds is written over.
std::string NotWrittenOverText(const std::string& path, const std::string& reason);
// A command on the file while no copy runs, refused since it cannot be read.
std::string UnreadableForCommandText(const std::string& readError);

// ---- refused keys -----------------------------------------------------------

// One sentence saying who holds key ("Ctrl+Alt+Down is used by GNOME for
// “Switch to workspace below”."); "" when the holder is unknown.
std::string HolderSentence(ShortcutCode key, const HotKeyHolder& holder, const IKeyLabels* labels);
// The message for a refused key: kUnableToRegister, or its first sentence
// followed by the holder where the desktop told who it is.
std::string RefusalText(ShortcutCode key, const HotKeyHolder& holder, const IKeyLabels* labels);
// The notice for keys the desktop did not bind again after it restarted,
// with the holder of each where known.
struct LostKey {
    ShortcutCode Key = 0;
    HotKeyHolder Holder;
};
std::string LostKeysText(const std::vector<LostKey>& lost, const IKeyLabels* labels);
// Told once per start: the stored keys the desktop did not bind.
std::string NotBoundAtStartText(const std::vector<LostKey>& notBound, const IKeyLabels* labels);
// How a key that does not work is marked in the list's row and the tray
// menu ("Ctrl+Alt+D (not bound)"), and in the third field of --list.
inline constexpr const char* kNotBoundMark = "not bound";
inline constexpr const char* kAwaitingApprovalMark = "awaiting approval";
inline constexpr const char* kNotKnownToWorkMark = "not known to work";
// --list's third field for a key that does not work: the mark, then who
// holds it where the desktop tells.
std::string NotBoundFieldText(ShortcutCode key, const HotKeyHolder& holder, const IKeyLabels* labels);
inline constexpr const char* kAwaitingApprovalStatus =
    "The desktop is asking you to approve Vantroo's hot keys; they work once you have approved them.";
std::string AwaitingApprovalText(const std::string& keyText);
inline constexpr const char* kEditedShortcutRemoved =
    "The shortcut was removed while the dialog was open, so nothing was changed.";
// The tray menu's item that asks the desktop again for keys not bound.
inline constexpr const char* kBindKeysAgainCaption = "Bind keys again";

// ---- how the hot keys are bound, where it is not the desktop's usual way ----

inline constexpr const char* kXWaylandHotKeysNotice =
    "This Wayland desktop offers no global shortcuts to programs (no GlobalShortcuts desktop "
    "portal), so Vantroo's hot keys work only while a window of an X11 program has the keyboard "
    "focus. For a key that works everywhere, bind it in the desktop's own configuration to the "
    "command \"vantroo --open\" and the key, e.g. \"vantroo --open Ctrl+Alt+D\" (Help: \"Desktops "
    "where you bind the keys yourself\").";
inline constexpr const char* kGnomeCustomShortcutsNotice =
    "The desktop's global shortcuts portal did not take Vantroo's hot keys, so they are "
    "GNOME custom shortcuts instead (Settings, Keyboard, Custom Shortcuts), where "
    "Vantroo keeps them while it runs.";
inline constexpr const char* kSwayGoneNotice = "The connection to sway has closed, so Vantroo's hot keys no longer work.";

// ---- command line -----------------------------------------------------------

// What --help prints; %PLATFORM% stands where the platform's own switches go.
extern const char* const kUsage;
// What --version prints.
std::string VersionReport();

// Answers to --add and --remove; the refusals where the dialog would ask
// say how to go on all the same.
std::string NotAKeyCombinationText(const std::string& text);
std::string NeedsCtrlOrAltText(const std::string& keyText);
std::string WeakKeyRefusalText(const std::string& keyText);
std::string MissingFolderRefusalText(const std::string& folder);
std::string KeyAlreadyUsedText(const std::string& keyText, const std::string& path);
// "" for keyText: the shortcut without a hot key.
std::string NoShortcutText(const std::string& folder);
std::string NoShortcutText(const std::string& folder, const std::string& keyText);
// Answers to --open.
std::string NoShortcutWithKeyText(const std::string& keyText);
inline constexpr const char* kOpenNeedsRunningCopy = "Vantroo is not running.";
inline constexpr const char* kVantrooEnding = "Vantroo is ending.";
inline constexpr const char* kUnknownCommand = "Unknown command.";
inline constexpr const char* kCommandNotUnderstood = "Vantroo did not understand the command.";
inline constexpr const char* kUnreadableAnswer = "The running Vantroo gave an answer that cannot be read.";
inline constexpr const char* kSavedWhileNotRunning =
    "Vantroo is not running: the shortcut is saved, and its key is tried when Vantroo starts.";
inline constexpr const char* kTakesNoRequests = "Vantroo is running but takes no requests.";
// How long a command waits for the running copy to take its request.
inline constexpr int kAnswerSeconds = 10;
inline constexpr const char* kNoAnswerInTime =
    "The running Vantroo did not answer within 10 seconds (stopped, hung or busy); nothing was changed.";
// Why a folder cannot be stored (UnstorableFolderReason), and the refusal.
inline constexpr const char* kLineBreakReason = "a line break";
inline constexpr const char* kZeroByteReason = "a zero byte";
std::string UnstorableFolderText(const std::string& quotedFolder, const std::string& reason);
std::string AlreadyListedText(const std::string& quotedFolder, const std::string& keyText);
std::string StartFailedText(int exitStatus);
inline constexpr const char* kSeeHelp = " See vantroo --help.";
std::string UnknownSwitchText(const std::string& argument);
inline constexpr const char* kNewShortcutNeedsFolder = "--new-shortcut needs a folder.";
std::string RequestsOffText(const std::string& error);

}  // namespace vantroo
