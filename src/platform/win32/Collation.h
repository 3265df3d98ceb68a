#pragma once
// The table's order on Windows: the user's locale, case ignored.

#include "core/ShortcutTable.h"

namespace vantroo {

// CompareString with LOCALE_USER_DEFAULT and NORM_IGNORECASE over the whole
// of both paths (UTF-8).
ShortcutTable::Compare UserLocaleCompare();

}  // namespace vantroo
