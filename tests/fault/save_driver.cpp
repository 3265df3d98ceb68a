// Saves a settings file over and over, as Vantroo does, so that a test can
// kill it at any moment and look at what is left.
//
//   vantroo_save_driver PATH          writes generation after generation,
//                                     printing each number once it is saved
//   vantroo_save_driver --check PATH  prints the generation the file holds;
//                                     exit 1 when it is not exactly the text
//                                     of one generation (torn or damaged)
//
// Each generation is a complete settings file of a different size (1 to 300
// shortcuts), so a torn write cannot pass for a whole one.

#include <cstdio>
#include <string>

#include "core/IniFile.h"
#include "platform/linux/FileStorage.h"

using namespace vantroo;

namespace {

std::string Generation(std::int32_t g)
{
    IniFile ini;
    ini.WriteBool("Options", "WarnWeakKey", g & 1);
    ini.WriteBool("Options", "ConfirmExit", g & 2);
    ini.WriteBool("Options", "DClickEdits", g & 4);
    ini.WriteBool("Options", "RunOnStarup", g & 8);
    const std::uint32_t count = 1 + std::uint32_t(g) * 7919u % 300u;
    ini.WriteUnsigned("Shortcuts", "Count", count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string index = std::to_string(i);
        ini.WriteString("Shortcuts", index + "Path",
                        "/data/generation " + std::to_string(g) + "/folder " + index);
        ini.WriteUnsigned("Shortcuts", index + "ShortCut", (std::uint32_t(g) + i) & 0xFFFF);
    }
    ini.WriteUnsigned("Check", "Generation", std::uint32_t(g));
    return ini.Text();
}

// The generation the file holds, -1 when it has none, -2 when it is damaged.
std::int32_t Check(FileStorage& storage, const std::string& path)
{
    const auto text = storage.Read(path);
    if (!text)
        return -1;
    const std::int32_t g = IniFile(*text).ReadInteger("Check", "Generation", -1);
    return g >= 0 && Generation(g) == *text ? g : -2;
}

}  // namespace

int main(int argc, char** argv)
{
    FileStorage storage;
    if (argc == 3 && std::string(argv[1]) == "--check") {
        const std::int32_t g = Check(storage, argv[2]);
        std::printf("%d\n", g);
        return g == -2 ? 1 : 0;
    }
    if (argc != 2) {
        std::fputs("usage: vantroo_save_driver PATH | --check PATH\n", stderr);
        return 2;
    }
    const std::string path = argv[1];
    std::int32_t g = Check(storage, path);
    if (g == -2) {
        std::fputs("vantroo_save_driver: the file is damaged\n", stderr);
        return 1;
    }
    for (;;) {
        ++g;
        storage.Write(path, Generation(g));
        std::printf("%d\n", g);
        std::fflush(stdout);
    }
}
