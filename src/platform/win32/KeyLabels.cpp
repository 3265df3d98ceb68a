#include "platform/win32/KeyLabels.h"

#include <windows.h>

#include "platform/win32/Text.h"

namespace vantroo {

std::string Win32KeyLabels::KeyLabel(std::uint8_t vk) const
{
    const UINT scanCode = ::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    const LONG keyParameter = LONG(scanCode << 16);
    if (keyParameter == 0)
        return {};
    wchar_t name[256] = {};
    const int length = ::GetKeyNameTextW(keyParameter, name, 256);
    return length > 0 ? Narrow(std::wstring_view(name, std::size_t(length))) : std::string();
}

}  // namespace vantroo
