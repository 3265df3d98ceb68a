// A Qt Open or Save dialog (Qt's own, not the desktop's) that reports what it
// shows, for the tests of taking another program's file dialog to a folder.
//
//     qt_file_dialog open|save|folder FOLDER [NAME]
//
// Prints "folder PATH" whenever its current folder changes, "name TEXT" when
// the file name box changes, and "response N" if it is answered.

#include <cstdio>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const bool save = mode == QLatin1String("save");
    QFileDialog dialog(nullptr, QStringLiteral("Dialog under test"), QString::fromLocal8Bit(argv[2]));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save                               ? QFileDialog::AnyFile
                       : mode == QLatin1String("folder") ? QFileDialog::Directory
                                                         : QFileDialog::ExistingFile);
    if (argc > 3)
        dialog.selectFile(QString::fromLocal8Bit(argv[3]));
    auto say = [](const char* what, const QString& text) {
        std::printf("%s %s\n", what, text.toLocal8Bit().constData());
        std::fflush(stdout);
    };
    QString folder, name;
    bool named = false;
    auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // Polled: directoryEntered is not emitted for every change of folder.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QString now = dialog.directory().absolutePath();
        if (now != folder)
            say("folder", folder = now);
        const QString typed = nameBox ? nameBox->text() : QString();
        if (typed != name || !named) {
            named = true;
            say("name", name = typed);
        }
    });
    QObject::connect(&dialog, &QDialog::finished, [&](int result) {
        say("response", QString::number(result));
        app.quit();
    });
    poll.start(30);
    dialog.show();
    say("shown", {});
    return app.exec();
}
