#pragma once

#include "core/ShortcutTable.h"

namespace vantroo {

// The user's alphabetical order with case ignored, from ICU for the locale
// of LC_COLLATE (or LC_ALL/LANG). Paths are UTF-8.
ShortcutTable::Compare UserLocaleCompare();

// The same for a named ICU locale ("en_US", "sv", ...).
ShortcutTable::Compare LocaleCompare(const std::string& locale);

}  // namespace vantroo
