#pragma once
// Windows' words for the views.

#include "core/Texts.h"

namespace vantroo {

inline PlatformTexts WindowsDesktopTexts()
{
    return PlatformTexts{
        "Double-click on folder in Folder Shortcuts edits shortcut instead of opening Explorer.",
        "Run Vantroo automatically when Windows starts.",
    };
}

}  // namespace vantroo
