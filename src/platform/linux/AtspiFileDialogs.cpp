#include "platform/linux/AtspiFileDialogs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

namespace vantroo {

namespace {

// Every call into another program waits this long at most; a search for the
// dialog gives up after kSearchBudgetMs in all.
constexpr int kCallTimeoutMs = 250;
constexpr int kSearchBudgetMs = 1200;
// How long the name typed before waits to be put back: until the dialog
// shows the folder. A dialog that has not got there by then keeps the path.
constexpr int kSettleLimitMs = 4000;
constexpr int kSettlePollMs = 20;
// How long the dialog's button may take to enable itself for the folder.
constexpr int kEnableWaitMs = 500;
constexpr int kEnablePollMs = 5;
// Nodes looked at in one dialog at most: a file list is never entered, but
// a toolkit's tree may still be large.
constexpr int kNodeLimit = 900;

// AT-SPI's roles and states (atspi-constants.h).
enum Role : unsigned {
    RoleComboBox = 11,
    RoleDialog = 16,
    RoleFileChooser = 19,
    RoleFiller = 20,
    RoleSplitPane = 53,
    RoleList = 31,
    RoleMenu = 33,
    RolePopupMenu = 41,
    RolePushButton = 43,
    RoleTable = 55,
    RoleText = 61,
    RoleTree = 65,
    RoleTreeTable = 66,
    RoleListBox = 98,
};
enum State : unsigned {
    StateActive = 1,
    StateEditable = 7,
    StateSensitive = 24,
    StateShowing = 25,
    StateVisible = 30,
    StateIsDefault = 39,
};

constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";

struct Node {
    QString Service;
    QString Path;
    bool Valid() const { return !Service.isEmpty() && Path != QLatin1String("/org/a11y/atspi/null"); }
    bool operator==(const Node&) const = default;
};

struct States {
    quint64 Bits = 0;
    bool Has(State s) const { return (Bits >> unsigned(s)) & 1; }
};

bool IsFolder(const QString& path)
{
    struct stat st {};
    const QByteArray local = QFile::encodeName(path);
    return !local.isEmpty() && ::stat(local.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The accessibility bus, reached through the session bus's org.a11y.Bus.
class Bus {
public:
    explicit Bus(QDBusConnection connection) : FConnection(std::move(connection)) { FClock.start(); }

    bool Expired() const { return FClock.elapsed() > kSearchBudgetMs; }
    void Restart() { FClock.restart(); }

    QDBusMessage Call(const Node& node, const char* interface, const char* method, const QVariantList& args = {},
                      int timeout = kCallTimeoutMs)
    {
        if (Expired())
            return {};
        QDBusMessage call = QDBusMessage::createMethodCall(node.Service, node.Path, QString::fromLatin1(interface),
                                                           QString::fromLatin1(method));
        call.setArguments(args);
        // Blocks without an event loop of its own, for at most timeout.
        const QDBusMessage reply = FConnection.call(call, QDBus::Block, timeout);
        return reply.type() == QDBusMessage::ReplyMessage ? reply : QDBusMessage();
    }

    QVariant Property(const Node& node, const char* interface, const char* name)
    {
        const QDBusMessage reply = Call(node, "org.freedesktop.DBus.Properties", "Get",
                                        {QString::fromLatin1(interface), QString::fromLatin1(name)});
        if (reply.arguments().isEmpty())
            return {};
        return reply.arguments().at(0).value<QDBusVariant>().variant();
    }

    std::vector<Node> Children(const Node& node)
    {
        std::vector<Node> children;
        const QDBusMessage reply = Call(node, kAccessible, "GetChildren");
        if (reply.arguments().isEmpty())
            return children;
        const QDBusArgument array = reply.arguments().at(0).value<QDBusArgument>();
        if (array.currentType() != QDBusArgument::ArrayType)
            return children;
        array.beginArray();
        while (!array.atEnd()) {
            QString service;
            QDBusObjectPath path;
            array.beginStructure();
            array >> service >> path;
            array.endStructure();
            children.push_back(Node{service, path.path()});
        }
        array.endArray();
        return children;
    }

    unsigned RoleOf(const Node& node)
    {
        const QDBusMessage reply = Call(node, kAccessible, "GetRole");
        return reply.arguments().isEmpty() ? 0 : reply.arguments().at(0).toUInt();
    }

    States StatesOf(const Node& node)
    {
        const QDBusMessage reply = Call(node, kAccessible, "GetState");
        States states;
        if (reply.arguments().isEmpty())
            return states;
        const QList<uint> words = qdbus_cast<QList<uint>>(reply.arguments().at(0));
        for (int i = 0; i < words.size() && i < 2; ++i)
            states.Bits |= quint64(words[i]) << (32 * i);
        return states;
    }

    QString NameOf(const Node& node) { return Property(node, kAccessible, "Name").toString(); }

    QString TextOf(const Node& node, bool* ok)
    {
        // GTK 4.8 answers GetText(0, -1) with nothing: the count is asked first.
        const QVariant count = Property(node, "org.a11y.atspi.Text", "CharacterCount");
        *ok = count.isValid();
        if (!*ok)
            return {};
        const QDBusMessage reply = Call(node, "org.a11y.atspi.Text", "GetText", {0, count.toInt()});
        *ok = !reply.arguments().isEmpty();
        return *ok ? reply.arguments().at(0).toString() : QString();
    }

    bool SetText(const Node& node, const QString& text)
    {
        const QDBusMessage reply = Call(node, "org.a11y.atspi.EditableText", "SetTextContents", {text});
        return !reply.arguments().isEmpty() && reply.arguments().at(0).toBool();
    }

    // The index of the action called name, or -1.
    int ActionIndex(const Node& node, const QString& name)
    {
        const int count = Property(node, "org.a11y.atspi.Action", "NActions").toInt();
        for (int i = 0; i < count && i < 32; ++i) {
            const QDBusMessage reply = Call(node, "org.a11y.atspi.Action", "GetName", {i});
            if (!reply.arguments().isEmpty() && reply.arguments().at(0).toString() == name)
                return i;
        }
        return -1;
    }

    bool DoAction(const Node& node, int index)
    {
        const QDBusMessage reply = Call(node, "org.a11y.atspi.Action", "DoAction", {index});
        return !reply.arguments().isEmpty() && reply.arguments().at(0).toBool();
    }

    long PidOf(const QString& service)
    {
        const QDBusMessage reply = Call(Node{QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")},
                                        "org.freedesktop.DBus", "GetConnectionUnixProcessID", {service});
        return reply.arguments().isEmpty() ? 0 : long(reply.arguments().at(0).toUInt());
    }

private:
    QDBusConnection FConnection;
    QElapsedTimer FClock;
};

// How a dialog of a toolkit goes to a folder.
enum class Toolkit { Gtk3, Gtk4, Qt };

struct Plan {
    Toolkit Kit;
    Node Window;
    Node NameBox;
    Node Invoker;    // the default button, or the window with its default action
    QString Action;  // Invoker's action
    Node LookIn;      // Qt: the box that names the folder shown
    QString Typed;    // the name box's text before
};

// A node while a dialog's tree is walked.
struct Seen {
    Node At;
    unsigned Role = 0;
    States State;
    QString Name;
    bool InSplitPane = false;  // below a split pane: GTK 3's browsing area
};

// Roles whose children are rows of files or menu items: never entered.
bool Leaf(unsigned role)
{
    switch (role) {
    case RoleList: case RoleMenu: case RolePopupMenu: case RoleTable: case RoleTree: case RoleTreeTable:
    case RoleListBox: case RoleComboBox:
        return true;
    default:
        return false;
    }
}

// Depth first, in the order the dialog lays out its widgets; visit says
// whether to go into the node's children, to pass them by, or to stop.
enum class Walk { Go, Skip, Stop };

void WalkTree(Bus& bus, const Node& root, bool showingOnly, const std::function<Walk(const Seen&)>& visit)
{
    int budget = kNodeLimit;
    std::function<bool(const Node&, bool)> walk = [&](const Node& node, bool inSplitPane) {
        if (--budget < 0 || bus.Expired())
            return false;
        Seen seen{node, bus.RoleOf(node), bus.StatesOf(node), {}, inSplitPane};
        if (showingOnly && !seen.State.Has(StateShowing))
            return true;
        if (seen.Role == RoleFiller || seen.Role == RolePushButton || seen.Role == RoleComboBox)
            seen.Name = bus.NameOf(node);
        const Walk next = visit(seen);
        if (next == Walk::Stop)
            return false;
        if (next == Walk::Skip || Leaf(seen.Role))
            return true;
        for (const Node& child : bus.Children(node))
            if (!walk(child, inSplitPane || seen.Role == RoleSplitPane))
                return false;
        return true;
    };
    walk(root, false);
}

// GTK 3: the window's role says FILE_CHOOSER. A Save dialog's name box
// stands above the browsing area; an Open dialog's location box, inside it,
// shows on the chooser's own action. A dialog whose button is ready to
// accept with no name typed chooses folders (or has a file chosen): the
// button would take the folder for its answer, so it is left alone.
std::optional<Plan> Gtk3Plan(Bus& bus, const Node& window)
{
    struct Found {
        Node Chooser, NameBox, LocationBox, Button;
        States ButtonState;
    };
    auto look = [&] {
        Found found;
        WalkTree(bus, window, true, [&](const Seen& seen) {
            if (seen.Role == RoleFileChooser && !(seen.At == window) && !found.Chooser.Valid())
                found.Chooser = seen.At;
            else if (seen.Role == RoleText && seen.State.Has(StateEditable)) {
                Node& box = seen.InSplitPane ? found.LocationBox : found.NameBox;
                if (!box.Valid())
                    box = seen.At;
            } else if (seen.Role == RolePushButton && seen.State.Has(StateIsDefault)) {
                found.Button = seen.At;
                found.ButtonState = seen.State;
            }
            return Walk::Go;
        });
        return found;
    };
    Found found = look();
    if (!found.Button.Valid())
        return std::nullopt;
    if (found.NameBox.Valid())
        return Plan{Toolkit::Gtk3, window, found.NameBox, found.Button, QStringLiteral("click"), {}, {}};
    if (found.ButtonState.Has(StateSensitive))
        return std::nullopt;
    if (!found.LocationBox.Valid()) {
        const int showLocation =
            found.Chooser.Valid() ? bus.ActionIndex(found.Chooser, QStringLiteral("show_location")) : -1;
        if (showLocation < 0 || !bus.DoAction(found.Chooser, showLocation))
            return std::nullopt;
        found = look();
        if (!found.LocationBox.Valid() || !found.Button.Valid() || found.ButtonState.Has(StateSensitive))
            return std::nullopt;
    }
    return Plan{Toolkit::Gtk3, window, found.LocationBox, found.Button, QStringLiteral("click"), {}, {}};
}

// GTK 4.8: a dialog holding GtkFileChooserWidget (its type name, which is
// not translated); a Save dialog's name box comes before the browsing pane.
// An Open dialog's location box appears only on typing: left alone.
std::optional<Plan> Gtk4Plan(Bus& bus, const Node& window)
{
    bool chooser = false;
    Node nameBox;
    WalkTree(bus, window, false, [&](const Seen& seen) {
        if (seen.Role == RoleFiller && seen.Name == QLatin1String("GtkFileChooserWidget")) {
            chooser = true;
            return Walk::Go;
        }
        if (!chooser)
            return Walk::Go;
        if (seen.Role == RoleFiller && seen.Name == QLatin1String("GtkPaned"))
            return Walk::Stop;
        if (seen.Role == RoleText && seen.State.Has(StateEditable)) {
            nameBox = seen.At;
            return Walk::Stop;
        }
        return Walk::Go;
    });
    if (!nameBox.Valid())
        return std::nullopt;
    return Plan{Toolkit::Gtk4, window, nameBox, window, QStringLiteral("default.activate"), {}, {}};
}

// Qt's own file dialog: a dialog whose "look in" box is named after the
// folder it shows (an existing folder's absolute path), with a name box and
// a default button among its own children.
std::optional<Plan> QtPlan(Bus& bus, const Node& window)
{
    // A disabled button has no actions yet: Press is looked up once the
    // name box holds the folder.
    Plan plan{Toolkit::Qt, window, {}, {}, QStringLiteral("Press"), {}, {}};
    std::function<void(const Node&, int)> look = [&](const Node& node, int depth) {
        for (const Node& child : bus.Children(node)) {
            if (bus.Expired())
                return;
            const unsigned role = bus.RoleOf(child);
            if (role == RoleComboBox && !plan.LookIn.Valid() && depth == 0) {
                const QString name = bus.NameOf(child);
                if (name.startsWith(QLatin1Char('/')) && IsFolder(name))
                    plan.LookIn = child;
            } else if (role == RoleText && depth == 0 && !plan.NameBox.Valid()) {
                if (bus.StatesOf(child).Has(StateEditable))
                    plan.NameBox = child;
            } else if (role == RolePushButton && bus.StatesOf(child).Has(StateIsDefault)) {
                plan.Invoker = child;
            } else if (depth == 0 && !Leaf(role)) {
                look(child, 1);
            }
        }
    };
    look(window, 0);
    if (!plan.LookIn.Valid() || !plan.NameBox.Valid() || !plan.Invoker.Valid())
        return std::nullopt;
    return plan;
}

}  // namespace

struct AtspiFileDialogSwitcher::Impl {
    FocusedWindowSource FocusedWindow;
    bool PreferActiveState;
    std::optional<QDBusConnection> Connection;
    // What RememberFocusedDialog saw.
    std::optional<FocusedWindowHint> RememberedHint;
    std::optional<Node> RememberedWindow;
    // The switch under way: its name is put back once the dialog shows the folder.
    QTimer Settle;
    QElapsedTimer SettleClock;
    std::optional<Plan> Pending;
    QString PendingFolder;
    // Qt dialogs seen to be Open or Save dialogs (not folder choosers).
    std::vector<Node> KnownQtFileDialogs;

    std::optional<Bus> Open()
    {
        if (!Connection || !Connection->isConnected()) {
            QDBusConnection session = QDBusConnection::sessionBus();
            if (!session.isConnected())
                return std::nullopt;
            QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                               QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
            const QDBusMessage reply = session.call(call, QDBus::Block, kCallTimeoutMs);
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                return std::nullopt;
            const QString address = reply.arguments().at(0).toString();
            QDBusConnection::disconnectFromBus(QStringLiteral("vantroo-accessibility"));
            Connection = QDBusConnection::connectToBus(address, QStringLiteral("vantroo-accessibility"));
            if (!Connection->isConnected())
                return std::nullopt;
        }
        return Bus(*Connection);
    }

    // The applications on the bus, with their process ids; Vantroo's own
    // (which would answer only after this call) left out.
    std::vector<std::pair<Node, long>> Applications(Bus& bus)
    {
        std::vector<std::pair<Node, long>> apps;
        const long self = long(::getpid());
        for (const Node& app : bus.Children(Node{QString::fromLatin1(kRegistry), QString::fromLatin1(kRootPath)})) {
            const long pid = bus.PidOf(app.Service);
            if (pid != 0 && pid != self)
                apps.emplace_back(app, pid);
        }
        return apps;
    }

    // The focused top-level window: one that says it is active, of the
    // focused process where the window system tells which; else, of that
    // process, the one with the focused window's title.
    std::optional<Node> FocusedTopLevel(Bus& bus, const std::optional<FocusedWindowHint>& hint, bool activeAnywhere)
    {
        const auto apps = Applications(bus);
        if (activeAnywhere) {
            for (const auto& [app, pid] : apps)
                for (const Node& window : bus.Children(app))
                    if (bus.StatesOf(window).Has(StateActive))
                        return window;
        }
        if (!hint || hint->Pid <= 0)
            return std::nullopt;
        for (const auto& [app, pid] : apps) {
            if (pid != hint->Pid)
                continue;
            const std::vector<Node> windows = bus.Children(app);
            for (const Node& window : windows)
                if (bus.StatesOf(window).Has(StateActive))
                    return window;
            const QString title = QString::fromStdString(hint->Title);
            for (const Node& window : windows) {
                const States states = bus.StatesOf(window);
                if ((states.Has(StateShowing) || states.Has(StateVisible)) && bus.NameOf(window) == title)
                    return window;
            }
        }
        return std::nullopt;
    }

    std::optional<Plan> PlanFor(Bus& bus, const Node& window)
    {
        const QString toolkit =
            bus.Property(Node{window.Service, QString::fromLatin1(kRootPath)}, "org.a11y.atspi.Application", "ToolkitName")
                .toString();
        const unsigned role = bus.RoleOf(window);
        // GTK 3 names itself "gtk" (or "GAIL"), GTK 4 "GTK".
        if ((toolkit == QLatin1String("gtk") || toolkit == QLatin1String("GAIL")) && role == RoleFileChooser)
            return Gtk3Plan(bus, window);
        if (toolkit == QLatin1String("GTK") && role == RoleDialog)
            return Gtk4Plan(bus, window);
        if (toolkit == QLatin1String("Qt") && role == RoleDialog)
            return QtPlan(bus, window);
        return std::nullopt;
    }

    bool Take(Bus& bus, const Node& window, const std::string& folder)
    {
        std::optional<Plan> plan = PlanFor(bus, window);
        if (!plan)
            return false;
        const QString target = QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromStdString(folder)));
        bool ok = false;
        plan->Typed = bus.TextOf(plan->NameBox, &ok);
        if (!ok)
            return false;
        if (plan->Kit == Toolkit::Qt) {
            // An empty name box and a button ready to accept: a dialog that
            // chooses folders. Else the button, named for saving, takes a
            // folder's name for opening the folder, which only a Save
            // dialog does: an Open one would be left as it is.
            // Once taken to a folder, an Open dialog's button stays enabled:
            // a dialog taken before is known for what it is.
            const bool known = std::find(KnownQtFileDialogs.begin(), KnownQtFileDialogs.end(), window) !=
                               KnownQtFileDialogs.end();
            const States before = bus.StatesOf(plan->Invoker);
            if (!known && plan->Typed.isEmpty() && before.Has(StateSensitive))
                return false;
            const QString caption = bus.NameOf(plan->Invoker);
            if (!bus.SetText(plan->NameBox, target))
                return false;
            if (!known && !plan->Typed.isEmpty() && bus.NameOf(plan->Invoker) == caption) {
                bus.SetText(plan->NameBox, plan->Typed);
                return false;
            }
        } else if (!bus.SetText(plan->NameBox, target)) {
            return false;
        }
        // The folder checked once more just before the dialog's button: a
        // Save dialog would take a vanished folder's path for a file's.
        bool read = false;
        if (!ReadyToPress(bus, plan->Invoker) || !IsFolder(target) || bus.TextOf(plan->NameBox, &read) != target ||
            !read || !Press(bus, *plan)) {
            bus.SetText(plan->NameBox, plan->Typed);
            return false;
        }
        if (plan->Kit == Toolkit::Qt &&
            std::find(KnownQtFileDialogs.begin(), KnownQtFileDialogs.end(), window) == KnownQtFileDialogs.end()) {
            if (KnownQtFileDialogs.size() >= 64)
                KnownQtFileDialogs.erase(KnownQtFileDialogs.begin());
            KnownQtFileDialogs.push_back(window);
        }
        Pending = plan;
        PendingFolder = target;
        SettleClock.start();
        Settle.start();
        return true;
    }

    // The button enables itself on the name box's change, in GTK a moment
    // later: waited for briefly.
    static bool ReadyToPress(Bus& bus, const Node& invoker)
    {
        QElapsedTimer clock;
        clock.start();
        while (!bus.StatesOf(invoker).Has(StateSensitive)) {
            if (clock.elapsed() > kEnableWaitMs || bus.Expired())
                return false;
            ::usleep(kEnablePollMs * 1000);
        }
        return true;
    }

    static bool Press(Bus& bus, const Plan& plan)
    {
        const int action = bus.ActionIndex(plan.Invoker, plan.Action);
        return action >= 0 && bus.DoAction(plan.Invoker, action);
    }

    // Puts the name back once the dialog shows the folder: Qt's box names
    // the folder; GTK empties or changes the name box when it goes there.
    // Before then the button's press may still be on its way (Qt presses a
    // moment later), and with the name back it would save the file.
    void SettleStep()
    {
        if (!Pending) {
            Settle.stop();
            return;
        }
        std::optional<Bus> bus = Open();
        bool arrived = false;
        if (bus) {
            if (Pending->Kit == Toolkit::Qt) {
                arrived = QDir::cleanPath(bus->NameOf(Pending->LookIn)) == PendingFolder;
            } else {
                bool ok = false;
                const QString now = bus->TextOf(Pending->NameBox, &ok);
                arrived = ok && now != PendingFolder;
            }
        }
        if (arrived) {
            bus->SetText(Pending->NameBox, Pending->Typed);
            Pending.reset();
            Settle.stop();
        } else if (!bus || SettleClock.elapsed() > kSettleLimitMs) {
            Pending.reset();
            Settle.stop();
        }
    }
};

AtspiFileDialogSwitcher::AtspiFileDialogSwitcher(FocusedWindowSource focusedWindow, bool preferActiveState)
    : FImpl(std::make_unique<Impl>())
{
    FImpl->FocusedWindow = std::move(focusedWindow);
    FImpl->PreferActiveState = preferActiveState;
    FImpl->Settle.setInterval(kSettlePollMs);
    QObject::connect(&FImpl->Settle, &QTimer::timeout, [impl = FImpl.get()] { impl->SettleStep(); });
}

AtspiFileDialogSwitcher::~AtspiFileDialogSwitcher() = default;

bool AtspiFileDialogSwitcher::TakeFocusedDialogTo(const std::string& folder)
{
    std::optional<Bus> bus = FImpl->Open();
    if (!bus)
        return false;
    const std::optional<FocusedWindowHint> hint = FImpl->FocusedWindow ? FImpl->FocusedWindow() : std::nullopt;
    const std::optional<Node> window = FImpl->FocusedTopLevel(*bus, hint, FImpl->PreferActiveState || !hint);
    return window && FImpl->Take(*bus, *window, folder);
}

void AtspiFileDialogSwitcher::RememberFocusedDialog()
{
    FImpl->RememberedHint = FImpl->FocusedWindow ? FImpl->FocusedWindow() : std::nullopt;
    FImpl->RememberedWindow.reset();
    // Where only the accessibility bus tells the focused window, it is
    // found now: once the menu is up, it has the focus.
    if (FImpl->PreferActiveState || !FImpl->RememberedHint) {
        if (std::optional<Bus> bus = FImpl->Open())
            FImpl->RememberedWindow = FImpl->FocusedTopLevel(*bus, std::nullopt, true);
    }
}

bool AtspiFileDialogSwitcher::TakeRememberedDialogTo(const std::string& folder)
{
    std::optional<Bus> bus = FImpl->Open();
    if (!bus)
        return false;
    std::optional<Node> window = FImpl->RememberedWindow;
    if (!window)
        window = FImpl->FocusedTopLevel(*bus, FImpl->RememberedHint, false);
    return window && FImpl->Take(*bus, *window, folder);
}

}  // namespace vantroo
