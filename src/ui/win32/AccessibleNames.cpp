#include "ui/win32/AccessibleNames.h"

#include <objbase.h>
#include <oleacc.h>

#include "platform/win32/ComApartment.h"

namespace vantroo::win32 {

namespace {

// Declared by oleacc.h, defined by its import library, which the program
// would otherwise not need: COM finds the service by these.
constexpr CLSID kAccPropServicesClass = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr IID kAccPropServicesInterface = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID kNameProperty = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};

}  // namespace

bool SetAccessibleName(HWND control, const std::wstring& name, long item)
{
    EnterComApartment();
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(kAccPropServicesClass, nullptr, CLSCTX_INPROC_SERVER, kAccPropServicesInterface,
                                reinterpret_cast<void**>(&services))) ||
        !services)
        return false;
    const HRESULT set = services->SetHwndPropStr(control, DWORD(OBJID_CLIENT), DWORD(item), kNameProperty,
                                                 const_cast<wchar_t*>(name.c_str()));
    services->Release();
    return SUCCEEDED(set);
}

}  // namespace vantroo::win32
