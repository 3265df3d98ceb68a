#include "platform/win32/Collation.h"

#include <windows.h>

#include "platform/win32/Text.h"

namespace vantroo {

ShortcutTable::Compare UserLocaleCompare()
{
    return [](const std::string& a, const std::string& b) {
        const std::wstring wa = Widen(a);
        const std::wstring wb = Widen(b);
        const int result = ::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wa.c_str(), int(wa.size()),
                                            wb.c_str(), int(wb.size()));
        // 1, 2, 3: less, equal, greater; 0 only for bad arguments.
        return result == 0 ? wa.compare(wb) : result - CSTR_EQUAL;
    };
}

}  // namespace vantroo
