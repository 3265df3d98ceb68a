#pragma once
// The Linux desktop's words for the views.

#include "core/Texts.h"

namespace vantroo {

inline PlatformTexts LinuxDesktopTexts()
{
    return PlatformTexts{
        "Double-click on folder in Folder Shortcuts edits shortcut instead of opening the file manager.",
        "Run Vantroo automatically when you log in.",
    };
}

}  // namespace vantroo
