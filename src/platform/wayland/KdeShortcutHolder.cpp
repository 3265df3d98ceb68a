#include "platform/wayland/KdeShortcutHolder.h"

#include <QChar>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QList>

#include <X11/keysym.h>

#include "platform/linux/VirtualKeys.h"

namespace vantroo {

namespace {

constexpr int kKeypad = int(Qt::KeypadModifier);

int QtKeyOfKeysym(std::uint32_t keysym)
{
    // Latin-1 keysyms are their characters; Qt names a letter by its capital.
    if (keysym >= 0x20 && keysym <= 0x7E)
        return QChar(char16_t(keysym)).toUpper().unicode();
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return Qt::Key_F1 + int(keysym - XK_F1);
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return (Qt::Key_0 + int(keysym - XK_KP_0)) | kKeypad;
    static const struct {
        std::uint32_t Keysym;
        int Key;
    } keys[] = {
        {XK_BackSpace, Qt::Key_Backspace}, {XK_Tab, Qt::Key_Tab},           {XK_Return, Qt::Key_Return},
        {XK_Pause, Qt::Key_Pause},         {XK_Scroll_Lock, Qt::Key_ScrollLock}, {XK_Escape, Qt::Key_Escape},
        {XK_Home, Qt::Key_Home},           {XK_Left, Qt::Key_Left},         {XK_Up, Qt::Key_Up},
        {XK_Right, Qt::Key_Right},         {XK_Down, Qt::Key_Down},         {XK_Prior, Qt::Key_PageUp},
        {XK_Next, Qt::Key_PageDown},       {XK_End, Qt::Key_End},           {XK_Print, Qt::Key_Print},
        {XK_Insert, Qt::Key_Insert},       {XK_Menu, Qt::Key_Menu},         {XK_Num_Lock, Qt::Key_NumLock},
        {XK_Caps_Lock, Qt::Key_CapsLock},  {XK_Delete, Qt::Key_Delete},     {XK_Clear, Qt::Key_Clear},
        {XK_Help, Qt::Key_Help},
        {XK_KP_Multiply, Qt::Key_Asterisk | kKeypad}, {XK_KP_Add, Qt::Key_Plus | kKeypad},
        {XK_KP_Subtract, Qt::Key_Minus | kKeypad},    {XK_KP_Decimal, Qt::Key_Period | kKeypad},
        {XK_KP_Divide, Qt::Key_Slash | kKeypad},      {XK_KP_Separator, Qt::Key_Comma | kKeypad},
    };
    for (const auto& key : keys) {
        if (key.Keysym == keysym)
            return key.Key;
    }
    return 0;
}

QDBusMessage Ask(const QString& method)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"),
                                                      QStringLiteral("/kglobalaccel"),
                                                      QStringLiteral("org.kde.KGlobalAccel"), method);
    // Outside KDE the service may be installed and activatable: it is not
    // started for a question.
    ask.setAutoStartService(false);
    return ask;
}

}  // namespace

int KdeKeyCode(HotKeyCombination combination)
{
    const int key = QtKeyOfKeysym(KeysymForVirtualKey(combination.Vk));
    if (key == 0)
        return 0;
    int code = key;
    if (combination.Modifiers & kModShift)
        code |= Qt::SHIFT;
    if (combination.Modifiers & kModControl)
        code |= Qt::CTRL;
    if (combination.Modifiers & kModAlt)
        code |= Qt::ALT;
    return code;
}

namespace {

// The first shortcut of the service's answer that names a component.
HotKeyHolder HolderOfReply(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
        !reply.arguments().first().canConvert<QDBusArgument>())
        return {};
    // Each shortcut: its name, its friendly name, its component's name and
    // friendly name, its context's two names, then its keys.
    const QDBusArgument shortcuts = reply.arguments().first().value<QDBusArgument>();
    if (shortcuts.currentType() != QDBusArgument::ArrayType)
        return {};
    HotKeyHolder holder;
    shortcuts.beginArray();
    while (!shortcuts.atEnd() && holder.What == HotKeyHolder::Kind::Unknown) {
        QString names[4];
        shortcuts.beginStructure();
        for (QString& name : names) {
            if (shortcuts.currentType() != QDBusArgument::BasicType)
                break;
            shortcuts >> name;
        }
        shortcuts.endStructure();
        const QString component = names[3].isEmpty() ? names[2] : names[3];
        const QString action = names[1].isEmpty() ? names[0] : names[1];
        if (!component.isEmpty())
            holder = HotKeyHolder::ActionOf(component.toStdString(), action.toStdString());
    }
    shortcuts.endArray();
    return holder;
}

void OnReply(const QDBusPendingCall& call, QObject* context, std::function<void(const QDBusMessage&)> answered)
{
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, answered = std::move(answered)] {
        watcher->deleteLater();
        answered(watcher->reply());
    });
}

}  // namespace

void AskKdeShortcutHolder(const QDBusConnection& bus, HotKeyCombination combination, QObject* context,
                          std::function<void(const HotKeyHolder&)> answered)
{
    const int code = KdeKeyCode(combination);
    if (code == 0 || !bus.isConnected()) {
        QMetaObject::invokeMethod(context, [answered] { answered({}); }, Qt::QueuedConnection);
        return;
    }
    // The key sequence (a struct of four key codes) and the match type
    // (a struct of one number: 0, the very same sequence).
    QDBusArgument sequence;
    sequence.beginStructure();
    sequence << QList<int>{code, 0, 0, 0};
    sequence.endStructure();
    QDBusArgument equal;
    equal.beginStructure();
    equal << 0;
    equal.endStructure();
    QDBusMessage ask = Ask(QStringLiteral("globalShortcutsByKey"));
    ask << QVariant::fromValue(sequence) << QVariant::fromValue(equal);
    OnReply(QDBusConnection(bus).asyncCall(ask), context, [bus, code, context, answered](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ErrorMessage ||
            reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
            answered(HolderOfReply(reply));
            return;
        }
        // Services before the sequences took a single key code.
        QDBusMessage older = Ask(QStringLiteral("getGlobalShortcutsByKey"));
        older << code;
        OnReply(QDBusConnection(bus).asyncCall(older), context,
                [answered](const QDBusMessage& olderReply) { answered(HolderOfReply(olderReply)); });
    });
}

}  // namespace vantroo
