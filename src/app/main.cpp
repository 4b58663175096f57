// The window program: capture files named on the command line load as one load, each with
// the reader of its extension (.kss, .txt, .csv).
#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>

#include "ui/window/form1.h"
#include "ui/window/heap_tuning.h"
#include "ui/window/look.h"
#include "ui/window/settings_file.h"

int main(int argc, char** argv) {
    nimbra::ui::KeepLargeBlocksInTheHeap();
    QApplication app(argc, argv);
    nimbra::ui::UseTheSettingsFile();
    nimbra::ui::MoveStraySettings();
    QApplication::setApplicationVersion(QStringLiteral(NIMBRA_VERSION));
    QApplication::setFont(nimbra::ui::SansFont(8));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("NIMBRA Telemetry Decoder"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Capture files to load (.kss, .txt, .csv)."),
                                 QStringLiteral("[files...]"));
    parser.process(app);

    nimbra::ui::Form1 window;
    window.show();
    if (const QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.frameGeometry().center() +
                    window.frameGeometry().topLeft());

    const QStringList files = parser.positionalArguments();
    // Loaded once the event loop runs, so the window is on the screen while the files load.
    if (!files.isEmpty())
        QMetaObject::invokeMethod(
            &window, [&window, files] { window.LoadPaths(files); }, Qt::QueuedConnection);
    return QApplication::exec();
}
