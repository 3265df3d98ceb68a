#pragma once
// Names for screen readers where a control's own text does not say what it
// is ("..." on a button, a list box without a label): Windows' annotation
// service gives the control, or one of its items, the name that the
// system's accessibility proxy then reports.

#include "ui/win32/Layout.h"

#include <string>

namespace vantroo::win32 {

// item 0 is the control itself, item i its i-th item (a list box's row
// i - 1). False where the system keeps no annotations (Wine, for one).
bool SetAccessibleName(HWND control, const std::wstring& name, long item = 0);

}  // namespace vantroo::win32
