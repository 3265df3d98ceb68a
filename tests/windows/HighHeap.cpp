// Linked into the Windows test programs: every C++ allocation is served from
// high in the address space, above 4 GB in a 64-bit program and above 2 GB
// in a 32-bit one (linked large-address-aware, as it then runs on a 64-bit
// Windows). The objects behind window longs (GWLP_USERDATA,
// DWLP_USER), message parameters and COPYDATASTRUCT blocks then have
// addresses that a cut to 32 bits, or a sign extension of one, would change:
// such a fault crashes the tests or fails them, on either size.
//
// Nothing is given back: the programs are short, and a freed block cannot be
// handed out again at another address by mistake.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

namespace {

constexpr std::size_t kRegion = std::size_t(sizeof(void*) == 8 ? 1024 : 384) << 20;

std::atomic<char*> gRegion{nullptr};
std::atomic<std::size_t> gUsed{0};

char* Region()
{
    char* region = gRegion.load();
    if (region)
        return region;
    // Wine does not honour MEM_TOP_DOWN above 4 GB: a place is asked for.
    char* reserved = nullptr;
    for (const std::uint64_t at : {0x7F0000000000ull, 0x100000000000ull, 0x200000000ull, 0xC0000000ull}) {
        if (reserved || at > std::uint64_t(UINTPTR_MAX) - kRegion)
            continue;
        reserved = static_cast<char*>(::VirtualAlloc(reinterpret_cast<void*>(std::uintptr_t(at)), kRegion,
                                                     MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    }
    if (!reserved)
        reserved = static_cast<char*>(
            ::VirtualAlloc(nullptr, kRegion, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE));
    if (!reserved)
        std::abort();
    char* expected = nullptr;
    if (!gRegion.compare_exchange_strong(expected, reserved)) {
        ::VirtualFree(reserved, 0, MEM_RELEASE);
        return expected;
    }
    return reserved;
}

void* Allocate(std::size_t size, std::size_t alignment = alignof(std::max_align_t))
{
    char* region = Region();
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment + alignment;
    const std::size_t start = gUsed.fetch_add(rounded);
    if (start + rounded > kRegion)
        throw std::bad_alloc();
    const auto address = reinterpret_cast<std::uintptr_t>(region + start);
    return reinterpret_cast<void*>((address + alignment - 1) / alignment * alignment);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return Allocate(size, std::size_t(alignment)); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return Allocate(size, std::size_t(alignment)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void*) noexcept {}
void operator delete[](void*) noexcept {}
void operator delete(void*, std::size_t) noexcept {}
void operator delete[](void*, std::size_t) noexcept {}
void operator delete(void*, std::align_val_t) noexcept {}
void operator delete[](void*, std::align_val_t) noexcept {}
void operator delete(void*, std::size_t, std::align_val_t) noexcept {}
void operator delete[](void*, std::size_t, std::align_val_t) noexcept {}

TEST(HighHeap, ObjectsLiveWhereAPointerCutTo32BitsWouldChange)
{
    const auto object = std::make_unique<int>(1);
    const auto address = reinterpret_cast<std::uintptr_t>(object.get());
    if constexpr (sizeof(void*) == 8)
        EXPECT_GT(address, std::uintptr_t(0xFFFFFFFF));
    else if (address < 0x80000000u)
        GTEST_SKIP() << "this system gives a 32-bit program no memory above 2 GB";
    EXPECT_EQ(*object, 1);
}
