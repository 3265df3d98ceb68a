#include "platform/win32/RunEntry.h"

#include <windows.h>

#include "platform/win32/Text.h"

namespace vantroo {

namespace {

constexpr wchar_t kValueName[] = L"Vantroo";

class Key {
public:
    Key() = default;
    ~Key()
    {
        if (FKey)
            ::RegCloseKey(FKey);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY* Out() { return &FKey; }
    HKEY Get() const { return FKey; }

private:
    HKEY FKey = nullptr;
};

void DeleteValueIn(const RegistryKeyPath& path)
{
    Key key;
    if (::RegOpenKeyExW(path.Root, path.SubKey.c_str(), 0, KEY_ALL_ACCESS, key.Out()) == ERROR_SUCCESS)
        ::RegDeleteValueW(key.Get(), kValueName);
}

}  // namespace

RunEntry::RunEntry(std::string executablePath)
    : RunEntry(std::move(executablePath), {HKEY_LOCAL_MACHINE, kRunKey}, {HKEY_CURRENT_USER, kRunKey})
{
}

RunEntry::RunEntry(std::string executablePath, RegistryKeyPath machine, RegistryKeyPath user)
    : FExecutablePath(std::move(executablePath)), FMachine(std::move(machine)), FUser(std::move(user))
{
}

std::string RunEntry::Command() const
{
    return "\"" + FExecutablePath + "\" tray";
}

void RunEntry::Write()
{
    Key key;
    // The machine's key is opened, never created; the user's may be missing
    // in a fresh profile.
    bool machine = ::RegOpenKeyExW(FMachine.Root, FMachine.SubKey.c_str(), 0, KEY_ALL_ACCESS, key.Out()) == ERROR_SUCCESS;
    if (!machine &&
        ::RegCreateKeyExW(FUser.Root, FUser.SubKey.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                          key.Out(), nullptr) != ERROR_SUCCESS)
        return;
    const std::wstring data = Widen(Command());
    const DWORD size = DWORD((data.size() + 1) * sizeof(wchar_t));
    if (::RegSetValueExW(key.Get(), kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), size) !=
        ERROR_SUCCESS)
        throw VantrooError("Failed to set data for 'Vantroo'");
    // A value left under the user's key from a time without the rights would
    // start a second copy at log-on.
    if (machine)
        DeleteValueIn(FUser);
}

void RunEntry::Remove()
{
    DeleteValueIn(FMachine);
    DeleteValueIn(FUser);
}

}  // namespace vantroo
