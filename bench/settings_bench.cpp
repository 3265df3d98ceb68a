// Loading and saving the settings file with many shortcuts: the cost must
// grow linearly with the number of shortcuts.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <set>

#include "core/MainController.h"
#include "platform/linux/Collation.h"
#include "platform/linux/FileStorage.h"

using namespace vantroo;

namespace {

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

struct Rig {
    AcceptingRegistrar registrar;
    FileStorage storage;
    NoShell shell;
    NoStartupEntry startup;
    NoMessages messages;
    std::string path;

    explicit Rig(int shortcuts)
    {
        const auto dir = std::filesystem::temp_directory_path() / ("vantroo-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        path = (dir / "vantroo.ini").string();
        // A realistic file: sorted paths, a third of them without a key.
        MainController writer(Services());
        for (int i = 0; i < shortcuts; ++i) {
            const TShortCut key = i % 3 == 0 ? 0 : TShortCut(0xC000 | (0x41 + i % 26) | ((i / 26 % 8) << 8));
            writer.AddShortcut("/home/user/projects/folder-" + std::to_string(100000 + i), key);
        }
        writer.SaveSettings();
    }
    ~Rig() { std::filesystem::remove_all(std::filesystem::path(path).parent_path()); }

    MainControllerServices Services()
    {
        return {registrar, storage, shell, startup, messages, nullptr, LocaleCompare("en_US"), path};
    }
};

void BM_LoadSettings(benchmark::State& state)
{
    Rig rig(int(state.range(0)));
    for (auto _ : state) {
        MainController controller(rig.Services());
        controller.LoadOptions();
        controller.LoadShortcuts();
        benchmark::DoNotOptimize(controller.Shortcuts().Count());
    }
    state.SetComplexityN(state.range(0));
}

void BM_SaveSettings(benchmark::State& state)
{
    Rig rig(int(state.range(0)));
    MainController controller(rig.Services());
    controller.LoadShortcuts();
    for (auto _ : state)
        controller.SaveSettings();
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_LoadSettings)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SaveSettings)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_MAIN();
