#pragma once
// Files of the Windows services' tests: a private folder under %TEMP% and
// whole-file reads and writes by UTF-8 path.

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win32/Text.h"

namespace vantroo {

// A private folder under %TEMP%, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        wchar_t base[MAX_PATH];
        ::GetTempPathW(MAX_PATH, base);
        FPath = Narrow(base) + "vantroo-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                std::to_string(FCounter++);
        ::CreateDirectoryW(Widen(FPath).c_str(), nullptr);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(Widen(FPath)), ignored);
    }
    std::string operator/(const std::string& name) const { return FPath + "\\" + name; }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
    static inline int FCounter = 0;
};

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(Widen(path).c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(Widen(path).c_str(), std::ios::binary) << bytes;
}

inline bool Exists(const std::string& path)
{
    return ::GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace vantroo
