// The key codes KDE's shortcut service is asked about: Qt's codes of the
// combination, as KDE stores its shortcuts.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <optional>

#include "platform/wayland/KdeShortcutHolder.h"

namespace vantroo {
namespace {

TEST(KdeShortcutHolder, KeyCodesAsKdeStoresThem)
{
    constexpr int kCtrlAlt = int(Qt::CTRL) | int(Qt::ALT);
    const struct {
        HotKeyCombination combination;
        int code;
    } cases[] = {
        {{kModControl | kModAlt, 0x44}, kCtrlAlt | Qt::Key_D},  // letters by their capitals
        {{kModControl, 0x71}, int(Qt::CTRL) | Qt::Key_F2},
        {{kModShift | kModControl | kModAlt, 0x28}, kCtrlAlt | int(Qt::SHIFT) | Qt::Key_Down},
        {{kModAlt, 0x22}, int(Qt::ALT) | Qt::Key_PageDown},
        {{kModControl | kModAlt, 0x35}, kCtrlAlt | Qt::Key_5},
        {{kModControl | kModAlt, 0x65}, kCtrlAlt | Qt::Key_5 | int(Qt::KeypadModifier)},
        {{kModControl | kModAlt, 0xBA}, kCtrlAlt | Qt::Key_Semicolon},
        {{kModControl | kModAlt, 0x6B}, kCtrlAlt | Qt::Key_Plus | int(Qt::KeypadModifier)},
        {{kModControl | kModAlt, 0xAD}, 0},  // a media key: none asked
        {{kModControl | kModAlt, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KdeKeyCode(c.combination), c.code) << std::hex << int(c.combination.Vk);
}

TEST(KdeShortcutHolder, UnknownWithoutAServiceAnsweredFromTheEventLoop)
{
    // No bus at all: nothing to ask, nothing started; still answered later,
    // not from inside the call.
    QObject context;
    std::optional<HotKeyHolder> holder;
    AskKdeShortcutHolder(QDBusConnection(QStringLiteral("none")), {kModControl | kModAlt, 0x44}, &context,
                         [&](const HotKeyHolder& answer) { holder = answer; });
    EXPECT_FALSE(holder);
    QElapsedTimer clock;
    clock.start();
    while (!holder && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->What, HotKeyHolder::Kind::Unknown);
}

}  // namespace
}  // namespace vantroo
