#pragma once
// The start-up entry: the value "Vantroo" under the machine's Run key, data
// "<exe>" tray. Where the machine's key cannot be opened with full access (a
// standard user), the same value under the user's own Run key, so the option
// works for everyone; turning it off removes the value from both where
// allowed.

#include <string>

#include "core/Services.h"

struct HKEY__;

namespace vantroo {

inline constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

struct RegistryKeyPath {
    HKEY__* Root;
    std::wstring SubKey;
};

class RunEntry : public IStartupEntryStore {
public:
    // machine and user default to HKLM and HKCU with kRunKey.
    explicit RunEntry(std::string executablePath);
    RunEntry(std::string executablePath, RegistryKeyPath machine, RegistryKeyPath user);

    // The data: the quoted executable path, a blank and "tray".
    std::string Command() const;
    void Write() override;
    void Remove() override;

private:
    std::string FExecutablePath;
    RegistryKeyPath FMachine;
    RegistryKeyPath FUser;
};

}  // namespace vantroo
