// The main window and the tray menu with many shortcuts, on Qt's offscreen
// platform: opening the menu, rebuilding the list and showing the window
// must each feel instant.

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMenu>

#include "Fakes.h"
#include "core/MainController.h"
#include "platform/linux/Collation.h"
#include "platform/linux/DesktopTexts.h"
#include "ui/qt/MainWindow.h"

using namespace vantroo;
using namespace vantroo::testing;

namespace {

constexpr const char* kSettingsPath = "/bench/vantroo.ini";

// A settings file as a heavy user would have it: a third of the shortcuts
// without a key, some paths longer than the list is wide.
std::string SettingsText(int shortcuts)
{
    std::string text = "[Options]\nWarnWeakKey=1\nConfirmExit=1\n[Shortcuts]\nCount=" + std::to_string(shortcuts) + "\n";
    for (int i = 0; i < shortcuts; ++i) {
        const int key = i % 3 == 0 ? 0 : (0xC000 | (i % 2 ? 0x2000 : 0) | (0x41 + i % 26));
        std::string path = "/home/user/projects/folder-" + std::to_string(100000 + i);
        if (i % 10 == 0)
            path += "/with/a/much/longer/path/than/the/list/is/wide/sub-" + std::to_string(i);
        text += std::to_string(i) + "Path=" + path + "\n" + std::to_string(i) + "ShortCut=" + std::to_string(key) + "\n";
    }
    return text;
}

// The main window over a controller with the given number of shortcuts,
// created as at start-up.
struct Rig {
    FakeRegistrar registrar;
    FakeStorage storage;
    FakeShell shell;
    FakeStartupEntry startup;
    FakeMessages messages;
    FakeDialog dialog;
    MainController controller;
    MainWindow form;

    explicit Rig(int shortcuts)
        : controller(Services(shortcuts)), form(controller, LinuxDesktopTexts())
    {
        shell.EveryPathIsAFolder = true;
        controller.AttachViews(&form, &dialog);
        controller.Start();
        if (controller.Shortcuts().Count() != shortcuts)
            throw std::runtime_error("the rig did not load its shortcuts");
    }

    // The window's own paint (the icon) and the list's rows: the window
    // counts as shown once both have been painted.
    void WatchPaints(QObject& counter)
    {
        form.installEventFilter(&counter);
        auto* list = form.findChild<QAbstractScrollArea*>(QStringLiteral("ShortcutList"));
        if (!list)
            throw std::runtime_error("no shortcut list");
        list->viewport()->installEventFilter(&counter);
    }

    MainControllerServices Services(int shortcuts)
    {
        storage.Files[kSettingsPath] = SettingsText(shortcuts);
        return {registrar, storage, shell, startup, messages, nullptr, LocaleCompare("en_US"), kSettingsPath, {}};
    }
};

// Records which of the watched widgets have been painted.
class PaintCounter : public QObject {
public:
    std::set<QObject*> Painted;
    int Paints() const { return int(Painted.size()); }
    void Reset() { Painted.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            Painted.insert(watched);
        return false;
    }
};

void ProcessEventsUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 5000)
            throw std::runtime_error("the event did not come");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The folder items' rebuild alone, as the menu's aboutToShow runs it.
void BM_TrayMenuRebuild(benchmark::State& state)
{
    Rig rig(int(state.range(0)));
    for (auto _ : state)
        rig.form.TrayMenuAboutToShow();
    const qsizetype items = rig.form.TrayMenu()->actions().size();
    if (items != state.range(0) + 7)
        state.SkipWithError("the menu does not hold one item per shortcut");
    state.counters["items"] = double(items);
}

// The menu opened as a right click opens it: popup (aboutToShow, rebuild,
// layout of every item) until it is on the screen and painted, then closed.
void BM_TrayMenuOpen(benchmark::State& state)
{
    Rig rig(int(state.range(0)));
    QMenu* menu = rig.form.TrayMenu();
    PaintCounter painted;
    menu->installEventFilter(&painted);
    for (auto _ : state) {
        painted.Reset();
        menu->popup(QPoint(900, 700));
        ProcessEventsUntil([&] { return painted.Paints() > 0; });
        state.PauseTiming();
        menu->hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_RefreshShortcutList(benchmark::State& state)
{
    Rig rig(int(state.range(0)));
    // The list exists once the window has been shown; a window never shown
    // rebuilds nothing, which is not the cost a user meets.
    rig.form.CreateControls();
    rig.form.SetSelectedIndex(int(state.range(0)) / 2);
    for (auto _ : state)
        rig.controller.RefreshShortcutList();
    if (rig.form.SelectedIndex() != int(state.range(0)) / 2)
        state.SkipWithError("the selection was not kept");
}

// The first showing of a freshly created window (style polish of every
// control, the list's layout, the first paint), as at the first click on
// the tray icon. The window is created outside the timing.
void BM_MainWindowFirstShow(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Rig>(int(state.range(0)));
        rig->form.SetActivePage(MainPage::Shortcuts);
        PaintCounter painted;
        rig->WatchPaints(painted);
        state.ResumeTiming();

        rig->form.ShowMainWindow();
        ProcessEventsUntil([&] { return painted.Paints() == 2; });

        state.PauseTiming();
        rig->form.hide();
        rig.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// Showing it again after the Tray button hid it.
void BM_MainWindowShowAgain(benchmark::State& state)
{
    Rig rig(int(state.range(0)));
    rig.form.SetActivePage(MainPage::Shortcuts);
    PaintCounter painted;
    rig.WatchPaints(painted);
    rig.form.ShowMainWindow();
    ProcessEventsUntil([&] { return painted.Paints() == 2; });
    for (auto _ : state) {
        state.PauseTiming();
        rig.form.hide();
        QCoreApplication::processEvents();
        painted.Reset();
        state.ResumeTiming();

        rig.form.ShowMainWindow();
        ProcessEventsUntil([&] { return painted.Paints() == 2; });
    }
}

QtMessageHandler gQtMessages = nullptr;

// The offscreen platform says so at every showing of the window.
void DropOffscreenNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    gQtMessages(type, context, message);
}

}  // namespace

// First, so that nothing has warmed up Qt's fonts and style yet: the first
// showing in a fresh process, once.
BENCHMARK(BM_MainWindowFirstShow)
    ->Name("BM_MainWindowColdShow")
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TrayMenuRebuild)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrayMenuOpen)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefreshShortcutList)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindowFirstShow)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MainWindowShowAgain)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Offscreen and without a session bus unless told otherwise: the figures
    // are the widgets' own, not a display server's.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    gQtMessages = qInstallMessageHandler(DropOffscreenNotices);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
