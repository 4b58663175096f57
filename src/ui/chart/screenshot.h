// The "S" command: a BMP of the window's client area without the "B" check box and the "S"
// button, named after the capture file, then handed to the converter nconvert for a PNG. The
// converter is started with an argument list, never through a shell, so no file name can change
// what runs.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace nimbra::ui {

inline constexpr const char* kConverterName = "nconvert";
inline constexpr const char* kConverterMissing = "nconvert.exe not found";
// Installed, the converter sits off PATH in lib/nimbra/, relative to the program's bin/ folder
// (its name belongs to another product).
inline constexpr const char* kConverterInstallFolder = "../lib/nimbra";

// imagePath + the capture's file name with its last extension replaced by "bmp" (".bmp" appended
// to a name without one; "screenshot.bmp" before any capture is loaded). The folder part of the
// capture path ends at its last '/' or '\'.
QString ScreenshotBmpPath(const QString& imagePath, const QString& currentFile);
// -out png -transpcolor 240 240 240 -colors 256 -quiet -D <bmp>: the window's background colour
// becomes transparent, and the BMP is deleted once converted.
QStringList ConverterArguments(const QString& bmpPath);
// The converter beside the program first, then in ../lib/nimbra/ from there, then one on
// PATH; empty when there is none.
QString FindConverter(const QString& programFolder);

class ScreenshotCommand {
  public:
    ScreenshotCommand();

    // Seams, so tests run the command without a converter or a person.
    std::function<QString()> findConverter;  // default: FindConverter(the program's folder)
    std::function<bool(const QString& program, const QStringList& arguments)> startConverter;
    std::function<void(const QString& text, const QString& title)> showMessage;
    std::function<void(const QString& status)> setStatus;  // the status line; may stay empty

    // Hides `hidden`, lets the window repaint, grabs `clientArea` at its size, saves the BMP,
    // shows `hidden` again and starts the converter without waiting. Returns the last status.
    QString Run(QWidget* clientArea, const std::vector<QWidget*>& hidden, const QString& imagePath,
                const QString& currentFile);

  private:
    QString Report(const QString& status);
};

}  // namespace nimbra::ui
