// Hot keys, key names and requests to a main window, through the system's
// own calls: keys pressed with SendInput, messages through a real window.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win32/CopyData.h"
#include "platform/win32/Win32HotKeyRegistrar.h"
#include "platform/win32/KeyLabels.h"
#include "platform/win32/Text.h"

namespace vantroo {
namespace {

void Key(WORD vk, bool down)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    ::SendInput(1, &input, sizeof input);
}

// Dispatches this thread's messages until done() or the time is up.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (done())
            return true;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return done();
}

// Another program's registration, as the system sees it.
bool OtherProgramCanRegister(UINT modifiers, UINT vk)
{
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const bool registered = ::RegisterHotKey(window, 7, modifiers, vk);
    if (registered)
        ::UnregisterHotKey(window, 7);
    ::DestroyWindow(window);
    return registered;
}

class RegistrarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        FRegistrar = Win32HotKeyRegistrar::Create(&error);
        ASSERT_TRUE(FRegistrar) << error;
    }
    std::unique_ptr<Win32HotKeyRegistrar> FRegistrar;
    const int FOwner1 = 0, FOwner2 = 0;
};

TEST_F(RegistrarTest, PressesReachTheirOwnerOncePerPressEvenWhenHeld)
{
    int presses1 = 0, presses2 = 0;
    ASSERT_TRUE(FRegistrar->Register(&FOwner1, kModControl | kModAlt, 'K', [&] { ++presses1; }));
    ASSERT_TRUE(FRegistrar->Register(&FOwner2, kModShift | kModControl, VK_F9, [&] { ++presses2; }));

    Key(VK_CONTROL, true);
    Key(VK_MENU, true);
    Key('K', true);
    Key('K', false);
    EXPECT_TRUE(PumpUntil([&] { return presses1 == 1; }));
    PumpUntil([] { return false; }, 100);
    // Held down: the autorepeat's further key-downs, at its pace, are no new
    // presses.
    for (int i = 0; i < 4; ++i) {
        Key('K', true);
        PumpUntil([] { return false; }, 40);
    }
    Key('K', false);
    Key(VK_MENU, false);
    Key(VK_CONTROL, false);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(presses1, 2);
    // Pressed again once let go.
    Key(VK_CONTROL, true);
    Key(VK_MENU, true);
    Key('K', true);
    PumpUntil([] { return false; }, 100);
    Key('K', false);
    Key(VK_MENU, false);
    Key(VK_CONTROL, false);
    EXPECT_TRUE(PumpUntil([&] { return presses1 == 3; }));
    EXPECT_EQ(presses2, 0);

    Key(VK_SHIFT, true);
    Key(VK_CONTROL, true);
    Key(VK_F9, true);
    Key(VK_F9, false);
    Key(VK_CONTROL, false);
    Key(VK_SHIFT, false);
    EXPECT_TRUE(PumpUntil([&] { return presses2 == 1; }));
    EXPECT_EQ(presses1, 3);
}

TEST_F(RegistrarTest, TakenCombinationsAreRefusedAndFreedOnUnregister)
{
    ASSERT_TRUE(FRegistrar->Register(&FOwner1, kModControl | kModAlt, 'J', [] {}));
    // Vantroo's own second binding, and any other program, are refused.
    EXPECT_FALSE(FRegistrar->Register(&FOwner2, kModControl | kModAlt, 'J', [] {}));
    EXPECT_FALSE(OtherProgramCanRegister(MOD_CONTROL | MOD_ALT, 'J'));
    // An owner's new combination replaces its old one.
    ASSERT_TRUE(FRegistrar->Register(&FOwner1, kModControl | kModAlt, 'L', [] {}));
    EXPECT_TRUE(OtherProgramCanRegister(MOD_CONTROL | MOD_ALT, 'J'));
    FRegistrar->Unregister(&FOwner1);
    EXPECT_TRUE(OtherProgramCanRegister(MOD_CONTROL | MOD_ALT, 'L'));

    // A combination another program holds.
    HWND other = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(::RegisterHotKey(other, 1, MOD_SHIFT | MOD_ALT, 'M'));
    EXPECT_FALSE(FRegistrar->Register(&FOwner2, kModShift | kModAlt, 'M', [] {}));
    ::DestroyWindow(other);

    // Ending the registrar frees what it held.
    ASSERT_TRUE(FRegistrar->Register(&FOwner2, kModShift | kModAlt, 'N', [] {}));
    FRegistrar.reset();
    EXPECT_TRUE(OtherProgramCanRegister(MOD_SHIFT | MOD_ALT, 'N'));
}

TEST(KeyLabels, NamesFromTheKeyboardLayout)
{
    // Windows' own names, as the null driver gives them.
    Win32KeyLabels labels;
    struct Case {
        std::uint8_t vk;
        const char* name;
    } cases[] = {
        {VK_CAPITAL, "Caps Lock"}, {VK_SCROLL, "Scroll Lock"}, {VK_OEM_1, ";"},
        {VK_MULTIPLY, "Num *"},    {0x00, ""},                 {0xFF, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(labels.KeyLabel(c.vk), c.name) << int(c.vk);
}

std::string gReceived;
std::atomic<bool> gAnswered{false};

// A window procedure is a stdcall function on i686, which no lambda converts to.
LRESULT CALLBACK SlowCopyDataReceiver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const auto* copyData = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        gReceived = DecodeCopyDataPath(copyData->dwData, copyData->lpData, copyData->cbData);
        ::Sleep(300);
        gAnswered = true;
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// A main window of the class the requests look for, on its own thread,
// that takes a while to answer.
TEST(CopyData, TheSenderWaitsForTheAnswerAndTheFolderArrivesWhole)
{
    std::string error;
    EXPECT_EQ(SendNewShortcutRequest("C:\\x", &error), kVantrooNotRunning);
    EXPECT_EQ(error, "Vantroo is not running.");

    std::atomic<HWND> window{nullptr};
    std::thread receiver([&] {
        WNDCLASSW windowClass{};
        windowClass.lpszClassName = L"TVantrooMainForm";
        windowClass.lpfnWndProc = SlowCopyDataReceiver;
        ::RegisterClassW(&windowClass);
        window = ::CreateWindowExW(0, L"TVantrooMainForm", L"Vantroo", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                   nullptr);
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
            ::DispatchMessageW(&msg);
    });
    while (!window)
        std::this_thread::yield();

    const std::string folder = "C:\\\xE6\x96\x87\xE6\x9B\xB8 \xC3\xBC";  // Han letters and ü
    EXPECT_EQ(SendNewShortcutRequest(folder, &error), 0);
    EXPECT_TRUE(gAnswered);
    EXPECT_EQ(gReceived, folder);

    ::PostMessageW(window, WM_QUIT, 0, 0);
    receiver.join();
}

}  // namespace
std::atomic<int> gTakeDelayMs{0};
std::atomic<int> gTellings{0};  // 1: told it was taken; -1: its sender no longer waited

// A receiver that knows "taken" and takes its time before it tells so.
LRESULT CALLBACK TakingReceiver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        ::Sleep(DWORD(gTakeDelayMs.load()));
        if (!TellRequestTaken(std::uintptr_t(wParam), std::uintptr_t(hwnd))) {
            gTellings = -1;
            return kRequestFailed;
        }
        gTellings = 1;
        ::ReplyMessage(kRequestTaken);
        ::Sleep(300);  // the dialog, longer than the sender gives to take the request
        TellRequestEnded(std::uintptr_t(wParam), std::uintptr_t(hwnd), 0);
        return kRequestTaken;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// The sender gives the window a time to take the request, then waits for its
// end without limit; a window that takes it only after its sender has given
// up learns so and carries out nothing.
TEST(CopyData, ARequestIsTakenInTimeOrGivenUpAndTheReceiverKnowsWhich)
{
    std::atomic<HWND> window{nullptr};
    std::thread receiver([&] {
        ::UnregisterClassW(L"TVantrooMainForm", nullptr);  // the slow one's, from before
        WNDCLASSW windowClass{};
        windowClass.lpszClassName = L"TVantrooMainForm";
        windowClass.lpfnWndProc = TakingReceiver;
        ::RegisterClassW(&windowClass);
        window = ::CreateWindowExW(0, L"TVantrooMainForm", L"Vantroo", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                   nullptr);
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
            ::DispatchMessageW(&msg);
    });
    while (!window)
        std::this_thread::yield();

    std::string error;
    EXPECT_EQ(SendNewShortcutRequest("C:\\x", &error, 200), 0) << error;
    EXPECT_EQ(gTellings, 1);

    gTellings = 0;
    gTakeDelayMs = 600;
    EXPECT_EQ(SendNewShortcutRequest("C:\\x", &error, 200), kRequestNotTaken);
    EXPECT_EQ(error, "The running Vantroo did not answer in time; nothing was changed.");
    while (gTellings == 0)
        std::this_thread::yield();
    EXPECT_EQ(gTellings, -1) << "the sender had gone: nothing may be done for it";

    ::PostMessageW(window, WM_QUIT, 0, 0);
    receiver.join();
}

}  // namespace vantroo
