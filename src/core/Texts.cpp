#include "core/Texts.h"


namespace vantroo {

const char* BuildVersion()
{
    return VANTROO_VERSION;
}

const char* ProductVersion()
{
    return VANTROO_PRODUCT_VERSION;
}

std::string AboutVersionText()
{
    return std::string("Version ") + ProductVersion();
}

std::string MissingFolderText(const std::string& path)
{
    return "The folder \"" + path +
           "\" does not exist or is inaccessible. Please open the Vantroo configuration tab to delete or edit "
           "this folder shortcut.";
}

std::string HolderSentence(ShortcutCode key, const HotKeyHolder& holder, const IKeyLabels* labels)
{
    std::string keyText = ShortCutToText(key, labels);
    if (keyText.empty())
        keyText = "The key";
    switch (holder.What) {
    case HotKeyHolder::Kind::Unknown:
        break;
    case HotKeyHolder::Kind::Action:
        if (holder.Action.empty())
            return keyText + " is used by " + holder.Program + ".";
        return keyText + " is used by " + holder.Program + " for \u201C" + holder.Action + "\u201D.";
    case HotKeyHolder::Kind::CustomShortcut:
        if (holder.Action.empty())
            return keyText + " is used by one of your " + holder.Program + " custom shortcuts.";
        return keyText + " is used by your " + holder.Program + " custom shortcut \u201C" + holder.Action + "\u201D.";
    case HotKeyHolder::Kind::NotApproved:
        return keyText + " was not approved by the desktop.";
    case HotKeyHolder::Kind::ConfigurationLine: {
        const std::string line = "line " + std::to_string(holder.Line);
        if (holder.File.empty())
            return keyText + " is bound in " + holder.Program + "'s configuration, " + line + ".";
        return keyText + " is bound in " + holder.Program + "'s configuration at " + holder.File + ", " + line + ".";
    }
    }
    return {};
}

std::string RefusalText(ShortcutCode key, const HotKeyHolder& holder, const IKeyLabels* labels)
{
    const std::string sentence = HolderSentence(key, holder, labels);
    if (sentence.empty())
        return kUnableToRegister;
    return std::string(kUnableToRegisterFirstSentence) + "  " + sentence;
}

namespace {

// The sentence's lead, the keys, then who holds each where known.
std::string KeysWithHolders(const std::string& lead, const std::vector<LostKey>& keys, const IKeyLabels* labels)
{
    std::string list, holders;
    for (const LostKey& key : keys) {
        list += (list.empty() ? "" : ", ") + ShortCutToText(key.Key, labels);
        const std::string sentence = HolderSentence(key.Key, key.Holder, labels);
        if (!sentence.empty())
            holders += " " + sentence;
    }
    return lead + list + "." + holders;
}

}  // namespace

std::string LostKeysText(const std::vector<LostKey>& lost, const IKeyLabels* labels)
{
    return KeysWithHolders("The desktop did not let Vantroo bind these hot keys again, so they no longer work: ",
                           lost, labels);
}

std::string NotBoundAtStartText(const std::vector<LostKey>& notBound, const IKeyLabels* labels)
{
    return KeysWithHolders("These hot keys are not bound, so pressing them opens nothing: ", notBound, labels);
}

std::string NotBoundFieldText(ShortcutCode key, const HotKeyHolder& holder, const IKeyLabels* labels)
{
    if (holder.What == HotKeyHolder::Kind::NotApproved)
        return std::string(kNotBoundMark) + ": not approved by the desktop";
    const std::string sentence = HolderSentence(key, holder, labels);
    return sentence.empty() ? std::string(kNotBoundMark) : std::string(kNotBoundMark) + ": " + sentence;
}

std::string AwaitingApprovalText(const std::string& keyText)
{
    return "Saved; the desktop has not answered for " + keyText +
           " yet (it may be asking you to approve it). vantroo --list shows when it works.";
}

const char* const kUsage =
    "Usage: vantroo [tray]\n"
    "       vantroo --new-shortcut FOLDER...\n"
    "       vantroo --list [-z]\n"
    "       vantroo --add [--force] FOLDER [KEY]\n"
    "       vantroo --remove FOLDER [KEY]\n"
    "       vantroo --open KEY\n"
    "       vantroo --help | --version\n"
    "\n"
    "Binds system-wide hot keys to folders; lives in the tray.\n"
    "  tray                  start without showing the window\n"
    "  --new-shortcut FOLDER ask Vantroo to create a shortcut for FOLDER, starting it\n"
    "                        in the tray when it is not running\n"
    "  --list                print the shortcuts, one a line: the key (nothing for\n"
    "                        none), a tab, the folder; C-quoted (\"a\\tb\") when it\n"
    "                        holds a tab, a line break, a quote, or on Linux a \\\n"
    "    -z                  records ended by a zero byte, the folder as it is\n"
    "  --add FOLDER [KEY]    add a shortcut; KEY as the list writes keys, e.g.\n"
    "                        Ctrl+Alt+D (letter case and blanks do not count)\n"
    "    --force             even for a missing folder or a weak key\n"
    "  --remove FOLDER [KEY] remove the shortcut for FOLDER with KEY, or the first\n"
    "                        for FOLDER when no KEY is given\n"
    "  --open KEY            open the folder of the shortcut with the hot key KEY\n"
    "                        in the running Vantroo, as a press of KEY does (for\n"
    "                        a desktop's own key bindings)\n"
    "  --tray-for-requests   start in the tray to take --new-shortcut's requests,\n"
    "                        ending quietly beside a running copy\n"
    "  --help, -h            print this text\n"
    "  --version             print the version\n"
    "%PLATFORM%"
    "\n"
    "--list, --add and --remove go to the running Vantroo, whose keys change at\n"
    "once; when it is not running they work on the settings file and start\n"
    "nothing (the keys are then tried when Vantroo starts). --open needs the\n"
    "running Vantroo. A running Vantroo that does not take a command within\n"
    "10 seconds is given up (exit status 1).\n"
    "Exit status: 0 done, 1 refused or failed (one line on standard error says\n"
    "why), 2 the command line was not understood.\n";

std::string VersionReport()
{
    return std::string(kProductName) + " " + BuildVersion() + "\nProduct version " + ProductVersion() + "\n" +
           kMakerName + "\n";
}

std::string UnstorableFolderText(const std::string& quotedFolder, const std::string& reason)
{
    return "The folder " + quotedFolder + " cannot be stored: it holds " + reason +
           ", and the settings file keeps each folder on one line.";
}

std::string AlreadyListedText(const std::string& quotedFolder, const std::string& keyText)
{
    return "The list already has this shortcut: " + quotedFolder + " " +
           (keyText.empty() ? std::string("without a hot key") : "with " + keyText) + ".";
}

std::string NotAKeyCombinationText(const std::string& text)
{
    return "\"" + text + "\" is no key combination: write it as the list shows keys, e.g. Ctrl+Alt+D.";
}

std::string NeedsCtrlOrAltText(const std::string& keyText)
{
    return keyText + " has neither Ctrl nor Alt: a hot key needs one.";
}

std::string WeakKeyRefusalText(const std::string& keyText)
{
    return keyText +
           " is a weak shortcut: shortcuts should have two or more modifiers (Alt, Ctrl, or Shift) to avoid "
           "interfering with other applications. Add --force to use it all the same.";
}

std::string MissingFolderRefusalText(const std::string& folder)
{
    return "The folder \"" + folder +
           "\" is either invalid or is a removable drive without media present. Add --force to use it all the "
           "same.";
}

std::string KeyAlreadyUsedText(const std::string& keyText, const std::string& path)
{
    return keyText + " is already the hot key of " + path + ".";
}

std::string NoShortcutText(const std::string& folder)
{
    return "No shortcut for \"" + folder + "\".";
}

std::string NoShortcutText(const std::string& folder, const std::string& keyText)
{
    return "No shortcut for \"" + folder + "\"" +
           (keyText.empty() ? " without a hot key" : " with the hot key " + keyText) + ".";
}

std::string NoShortcutWithKeyText(const std::string& keyText)
{
    return "No shortcut has the hot key " + keyText + ".";
}

std::string StartFailedText(int exitStatus)
{
    return "Vantroo is not running, and starting it failed (exit status " + std::to_string(exitStatus) + ").";
}

std::string UnknownSwitchText(const std::string& argument)
{
    return "unknown switch " + argument;
}

std::string UnreadableSettingsText(const std::string& path, const std::string& reason)
{
    return "Unable to read " + path + (reason.empty() ? "" : " (" + reason + ")");
}

std::string UnreadableAtStartText(const std::string& readError)
{
    return readError + ". Vantroo runs without the shortcuts stored there, and saves nothing over the file "
                       "until it can read it.";
}

std::string NotWrittenOverText(const std::string& path, const std::string& reason)
{
    return "Nothing was saved to " + path + ": the file is there but could not be read" +
           (reason.empty() ? "" : " (" + reason + ")") + ", and saving over it would lose what it holds";
}

std::string UnreadableForCommandText(const std::string& readError)
{
    return readError + ". Nothing was changed.";
}

std::string RequestsOffText(const std::string& error)
{
    return "requests from other programs are off: " + error;
}

}  // namespace vantroo
