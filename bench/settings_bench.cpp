// Loading and saving the settings file with many shortcuts: the cost must
// grow linearly with the number of shortcuts.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <set>

#include "Fakes.h"
#include "core/MainController.h"
#include "platform/linux/Collation.h"
#include "platform/linux/FileStorage.h"

using namespace vantroo;
using namespace vantroo::testing;

namespace {

struct Rig {
    FakeRegistrar registrar;
    FileStorage storage;
    FakeShell shell;
    FakeStartupEntry startup;
    FakeMessages messages;
    std::string path;

    explicit Rig(int shortcuts)
    {
        shell.EveryPathIsAFolder = true;
        const auto dir = std::filesystem::temp_directory_path() / ("vantroo-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        path = (dir / "vantroo.ini").string();
        // A realistic file: sorted paths, a third of them without a key.
        MainController writer(Services());
        for (int i = 0; i < shortcuts; ++i) {
            const ShortcutCode key = i % 3 == 0 ? 0 : ShortcutCode(0xC000 | (0x41 + i % 26) | ((i / 26 % 8) << 8));
            writer.AddShortcut("/home/user/projects/folder-" + std::to_string(100000 + i), key);
        }
        writer.SaveSettings();
    }
    ~Rig() { std::filesystem::remove_all(std::filesystem::path(path).parent_path()); }

    MainControllerServices Services()
    {
        return {registrar, storage, shell, startup, messages, nullptr, LocaleCompare("en_US"), path, {}};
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
