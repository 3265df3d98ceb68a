#pragma once
// Quiet stand-ins for the platform services, so the benchmarks time
// Vantroo's own work and nothing of the desktop's.

#include <set>
#include <string>

#include "core/Platform.h"
#include "hotkeys/HotKeyRegistrar.h"

namespace vantroo::bench {

// Grants every combination once, like a desktop where nothing else holds keys.
class AcceptingRegistrar : public IHotKeyRegistrar {
public:
    bool Register(const void* owner, unsigned, std::uint8_t vk, PressHandler) override
    {
        return vk != 0 && FOwners.insert(owner).second;
    }
    void Unregister(const void* owner) override { FOwners.erase(owner); }

private:
    std::set<const void*> FOwners;
};

class NoShell : public IFolderShell {
public:
    bool IsFolder(const std::string&) override { return true; }
    void Explore(const std::string&) override {}
    void OpenDocument(const std::string&) override {}
};

class NoStartupEntry : public IStartupEntryStore {
public:
    void Write() override {}
    void Remove() override {}
};

class NoMessages : public IMessageUi {
public:
    void ShowMessage(const std::string&) override {}
    bool AskYesNo(const std::string&, const std::string&) override { return true; }
    void ShowError(const std::string&) override {}
};

}  // namespace vantroo::bench
