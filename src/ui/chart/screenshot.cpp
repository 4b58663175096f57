// The screenshot command and the names it writes.
#include "ui/chart/screenshot.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>

namespace nimbra::ui {

// Example: imagePath "C:/img/" and currentFile "D:\caps\pass.2.txt" give name "pass.2.txt" and
// "C:/img/pass.2.bmp"; "log" gives "log.bmp". imagePath is joined as it is, so it must already end
// in a separator.
QString ScreenshotBmpPath(const QString& imagePath, const QString& currentFile) {
    // With neither separator present both searches return -1, and mid(0) keeps the whole string as
    // the name.
    const qsizetype slash = std::max(currentFile.lastIndexOf('/'), currentFile.lastIndexOf('\\'));
    const QString name = currentFile.mid(slash + 1);
    if (name.isEmpty()) return imagePath + "screenshot.bmp";
    const qsizetype dot = name.lastIndexOf('.');
    return imagePath + (dot < 0 ? name + "." : name.left(dot + 1)) + "bmp";
}

QStringList ConverterArguments(const QString& bmpPath) {
    return {"-out",    "png", "-transpcolor", "240", "240",  "240",
            "-colors", "256", "-quiet",       "-D",  bmpPath};
}

QString FindConverter(const QString& programFolder) {
    // Only an existing file with execute permission is accepted; otherwise the PATH search
    // decides, and it returns empty when nothing is found.
    for (const QString& folder : {programFolder, programFolder + "/" + kConverterInstallFolder}) {
        const QFileInfo candidate(folder + "/" + kConverterName);
        if (candidate.isFile() && candidate.isExecutable()) return candidate.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(kConverterName);
}

// These defaults do the real work; tests replace the members after construction.
ScreenshotCommand::ScreenshotCommand()
    : findConverter([] { return FindConverter(QCoreApplication::applicationDirPath()); }),
      startConverter([](const QString& program, const QStringList& arguments) {
          return QProcess::startDetached(program, arguments);
      }),
      showMessage([](const QString& text, const QString& title) {
          QMessageBox::information(nullptr, title, text);
      }) {}

// Sets the status line when one is attached and returns the same text, so Run's return value is
// always the last status reported.
QString ScreenshotCommand::Report(const QString& status) {
    if (setStatus) setStatus(status);
    return status;
}

namespace {

// Written through a temporary file, so a failed write never leaves half a picture.
QString SaveBmp(const QPixmap& picture, const QString& path) {
    // Returns an empty string on success, otherwise the error text of whichever step failed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    QImageWriter writer(&file, "bmp");
    if (!writer.write(picture.toImage())) {
        // Cancelling makes commit() discard the temporary file, so the existing file at `path` is
        // left untouched.
        file.cancelWriting();
        return writer.errorString();
    }
    if (!file.commit()) return file.errorString();
    return {};
}

}  // namespace

QString ScreenshotCommand::Run(QWidget* clientArea, const std::vector<QWidget*>& hidden,
                               const QString& imagePath, const QString& currentFile) {
    // Remembers each widget's own visibility, so a widget that was hidden before the capture stays
    // hidden afterwards.
    std::vector<bool> wasShown;
    for (QWidget* w : hidden) {
        wasShown.push_back(!w->isHidden());
        w->hide();
    }
    // Without this pass the grab would still show the widgets that were just hidden.
    QCoreApplication::processEvents();  // the window repaints without them
    const QPixmap picture = clientArea->grab(QRect(QPoint(0, 0), clientArea->size()));

    const QString bmp = ScreenshotBmpPath(imagePath, currentFile);
    const QString error = SaveBmp(picture, bmp);
    // The widgets are restored before any outcome is reported, so this happens on a failed save as
    // well.
    for (std::size_t i = 0; i < hidden.size(); ++i)
        hidden[i]->setVisible(wasShown[i]);
    if (!error.isEmpty()) return Report(bmp + " could not be saved: " + error);
    const QString saved = Report(bmp + " saved");

    const QString converter = findConverter();
    // When the converter is missing or fails to start, the BMP stays on disk and the "saved"
    // status is returned after the message.
    if (converter.isEmpty() || !startConverter(converter, ConverterArguments(bmp))) {
        showMessage(kConverterMissing, "Error");
        return saved;
    }
    // chopped(3) drops "bmp" and keeps the dot: "pass.2.bmp" becomes "pass.2.png". The converter
    // is not awaited, so this status only means it was started.
    return Report(bmp.chopped(3) + "png converted and saved");  // the converter's name for it
}

}  // namespace nimbra::ui
