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

namespace nimbra::ui {

std::string ScreenshotBmpPath(const std::string& imagePath, const std::string& currentFile) {
    const std::size_t slash = currentFile.find_last_of("/\\");
    std::string name = slash == std::string::npos ? currentFile : currentFile.substr(slash + 1);
    if (name.empty()) return imagePath + "screenshot.bmp";
    const std::size_t dot = name.rfind('.');
    return imagePath + (dot == std::string::npos ? name + "." : name.substr(0, dot + 1)) + "bmp";
}

QStringList ConverterArguments(const QString& bmpPath) {
    return {"-out",    "png", "-transpcolor", "240", "240",  "240",
            "-colors", "256", "-quiet",       "-D",  bmpPath};
}

QString FindConverter(const QString& programFolder) {
    const QFileInfo beside(programFolder + "/" + kConverterName);
    if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(kConverterName);
}

ScreenshotCommand::ScreenshotCommand()
    : findConverter([] { return FindConverter(QCoreApplication::applicationDirPath()); }),
      startConverter([](const QString& program, const QStringList& arguments) {
          return QProcess::startDetached(program, arguments);
      }),
      showMessage([](const QString& text, const QString& title) {
          QMessageBox::information(nullptr, title, text);
      }) {}

QString ScreenshotCommand::Report(const QString& status) {
    if (setStatus) setStatus(status);
    return status;
}

namespace {

// Written through a temporary file, so a failed write never leaves half a picture.
QString SaveBmp(const QPixmap& picture, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    QImageWriter writer(&file, "bmp");
    if (!writer.write(picture.toImage())) {
        file.cancelWriting();
        return writer.errorString();
    }
    if (!file.commit()) return file.errorString();
    return {};
}

}  // namespace

QString ScreenshotCommand::Run(QWidget* clientArea, const std::vector<QWidget*>& hidden,
                               const std::string& imagePath, const std::string& currentFile) {
    std::vector<bool> wasShown;
    for (QWidget* w : hidden) {
        wasShown.push_back(!w->isHidden());
        w->hide();
    }
    QCoreApplication::processEvents();  // the window repaints without them
    const QPixmap picture = clientArea->grab(QRect(QPoint(0, 0), clientArea->size()));

    const QString bmp = QString::fromStdString(ScreenshotBmpPath(imagePath, currentFile));
    const QString error = SaveBmp(picture, bmp);
    for (std::size_t i = 0; i < hidden.size(); ++i)
        hidden[i]->setVisible(wasShown[i]);
    if (!error.isEmpty()) return Report(bmp + " could not be saved: " + error);
    const QString saved = Report(bmp + " saved");

    const QString converter = findConverter();
    if (converter.isEmpty() || !startConverter(converter, ConverterArguments(bmp))) {
        showMessage(kConverterMissing, "Error");
        return saved;
    }
    return Report(bmp.chopped(3) + "png converted and saved");  // the converter's name for it
}

}  // namespace nimbra::ui
