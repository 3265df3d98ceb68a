// Hot keys, key names and requests to a main window, through the system's
// own calls: keys pressed with SendInput, messages through a real window.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <vector>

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

using State = BindingAnswer::State;

class RegistrarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        FRegistrar = Win32HotKeyRegistrar::Create(&error);
        ASSERT_TRUE(FRegistrar) << error;
        FRegistrar->SetHandlers([this](const void* owner) { ++FPresses[owner]; },
                                [this](const void* owner, const BindingAnswer& answer) { FAnswers[owner] = answer; });
    }

    BindingRequest Want(const int& owner, unsigned modifiers, std::uint8_t vk) { return {&owner, {modifiers, vk}, ""}; }

    // Asks for keys as the whole set, waits for the answers of the owners
    // that are new or changed, and gives the answer in force of each key.
    std::vector<State> Ask(const std::vector<BindingRequest>& keys)
    {
        std::vector<const void*> waiting;
        for (const BindingRequest& key : keys) {
            const auto before = std::find_if(FSet.begin(), FSet.end(),
                                             [&](const BindingRequest& old) { return old.Owner == key.Owner; });
            if (before == FSet.end() || !(before->Combination == key.Combination)) {
                waiting.push_back(key.Owner);
                FAnswers.erase(key.Owner);
            }
        }
        FSet = keys;
        FRegistrar->Request(keys);
        for (const void* owner : waiting)
            EXPECT_FALSE(FAnswers.count(owner)) << "answered from inside Request";
        EXPECT_TRUE(PumpUntil([&] {
            return std::all_of(waiting.begin(), waiting.end(), [&](const void* owner) { return FAnswers.count(owner); });
        })) << "an answer did not come";
        std::vector<State> states;
        for (const BindingRequest& key : keys)
            states.push_back(FAnswers.count(key.Owner) ? FAnswers[key.Owner].What : State::Unknown);
        return states;
    }

    std::unique_ptr<Win32HotKeyRegistrar> FRegistrar;
    const int FOwner1 = 0, FOwner2 = 0;
    std::vector<BindingRequest> FSet;
    std::map<const void*, BindingAnswer> FAnswers;
    std::map<const void*, int> FPresses;
};

TEST_F(RegistrarTest, PressesReachTheirOwnerOncePerPressEvenWhenHeld)
{
    ASSERT_EQ(Ask({Want(FOwner1, kModControl | kModAlt, 'K'), Want(FOwner2, kModShift | kModControl, VK_F9)}),
              (std::vector<State>{State::Bound, State::Bound}));
    int& presses1 = FPresses[&FOwner1];
    int& presses2 = FPresses[&FOwner2];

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

TEST_F(RegistrarTest, TakenCombinationsAreRefusedAndFreedWhenTheyLeaveTheSet)
{
    // Vantroo's own second binding, and any other program, are refused.
    EXPECT_EQ(Ask({Want(FOwner1, kModControl | kModAlt, 'J'), Want(FOwner2, kModControl | kModAlt, 'J')}),
              (std::vector<State>{State::Bound, State::Refused}));
    EXPECT_FALSE(OtherProgramCanRegister(MOD_CONTROL | MOD_ALT, 'J'));
    // An owner's new combination replaces its old one, which is free before
    // Request returns.
    FSet = {Want(FOwner1, kModControl | kModAlt, 'L')};
    FRegistrar->Request(FSet);
    EXPECT_TRUE(OtherProgramCanRegister(MOD_CONTROL | MOD_ALT, 'J'));
    EXPECT_FALSE(OtherProgramCanRegister(MOD_CONTROL | MOD_ALT, 'L'));
    EXPECT_TRUE(PumpUntil([&] { return FAnswers[&FOwner1].What == State::Bound; }));
    FRegistrar->Request({});
    EXPECT_TRUE(OtherProgramCanRegister(MOD_CONTROL | MOD_ALT, 'L'));
    FSet.clear();

    // A combination another program holds; the system does not tell who.
    HWND other = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(::RegisterHotKey(other, 1, MOD_SHIFT | MOD_ALT, 'M'));
    EXPECT_EQ(Ask({Want(FOwner2, kModShift | kModAlt, 'M')}), std::vector<State>{State::Refused});
    EXPECT_EQ(FAnswers[&FOwner2].Holder.What, HotKeyHolder::Kind::Unknown);
    ::DestroyWindow(other);

    // Ending the registrar frees what it held.
    EXPECT_EQ(Ask({Want(FOwner2, kModShift | kModAlt, 'N')}), std::vector<State>{State::Bound});
    FRegistrar.reset();
    EXPECT_TRUE(OtherProgramCanRegister(MOD_SHIFT | MOD_ALT, 'N'));
}

TEST_F(RegistrarTest, AnAnswerPostedBeforeTheRegistrarEndsIsNotDelivered)
{
    FRegistrar->Request({Want(FOwner1, kModControl | kModAlt, 'P')});
    FRegistrar.reset();
    PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(FAnswers.empty());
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
