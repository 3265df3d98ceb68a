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

std::string VersionReport()
{
    return std::string(kProductName) + " " + BuildVersion() + "\nProduct version " + ProductVersion() + "\n" +
           kMakerName + "\n";
}

}  // namespace vantroo
