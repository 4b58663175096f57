// The screenshot command: names, status texts, what the picture holds, the converter's start
// and the message when it cannot be started.
#include "ui/chart/screenshot.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QPushButton>

#include "test_support.h"

namespace nimbra::ui {
namespace {

using test::TempDir;

// ScreenshotBmpPath joins the image path and the capture's file name as plain text. It drops the
// capture's directory (even "caps.d"), replaces only the last extension with .bmp, and uses
// "screenshot.bmp" when the capture name is empty. So "/shots" with no trailing separator gives
// "/shotspass1.bmp".
TEST(Screenshot, BmpNameReplacesTheLastExtensionOfTheCaptureName) {
    const std::tuple<QString, QString, QString> cases[] = {
        {"D:\\SHOTS\\", "C:\\caps\\pass1.kss", "D:\\SHOTS\\pass1.bmp"},
        {"/shots/", "/caps/pass1.txt", "/shots/pass1.bmp"},
        {"/shots/", "/caps/pass1.csv", "/shots/pass1.bmp"},
        {"/shots/", "/caps/pass.2018.kss", "/shots/pass.2018.bmp"},
        {"/shots/", "/caps.d/pass1", "/shots/pass1.bmp"},
        {"/shots/", "", "/shots/screenshot.bmp"},
        {"", "pass1.kss", "pass1.bmp"},
        {"/shots", "/caps/pass1.kss", "/shotspass1.bmp"},  // a plain prefix
    };
    for (const auto& [imagePath, capture, bmp] : cases) {
        SCOPED_TRACE(capture.toStdString());
        EXPECT_EQ(ScreenshotBmpPath(imagePath, capture), bmp);
    }
}

// FindConverter(programDir) looks beside the program first, then on PATH, and returns an empty
// string when neither has the converter. Each converter here is an empty executable shell script;
// only its presence matters.
TEST(Screenshot, FindsTheConverterBesideTheProgramFirstThenOnPath) {
    TempDir beside, onPath, empty;
    auto makeConverter = [](const TempDir& dir) {
        QFile f(QString::fromStdString(dir / kConverterName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    };
    makeConverter(beside);
    makeConverter(onPath);
    // PATH is replaced for the test and restored at the end, so later tests see the old value.
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(onPath.path()));
    EXPECT_EQ(FindConverter(QString::fromStdString(beside.path())),
              QString::fromStdString(beside / kConverterName));
    EXPECT_EQ(FindConverter(QString::fromStdString(empty.path())),
              QString::fromStdString(onPath / kConverterName));
    qputenv("PATH", QByteArray::fromStdString(empty.path()));
    EXPECT_TRUE(FindConverter(QString::fromStdString(empty.path())).isEmpty());
    qputenv("PATH", oldPath);
}

// With the program in prefix/bin, the converter in prefix/lib/nimbra is found ahead of PATH. The
// paths are compared canonically, so different spellings of the same file still match.
TEST(Screenshot, FindsTheInstalledConverterInLibNimbraBeforePath) {
    TempDir prefix, onPath;
    const std::filesystem::path bin = std::filesystem::path(prefix.path()) / "bin",
                                lib = std::filesystem::path(prefix.path()) / "lib" / "nimbra";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(lib);
    for (const auto& dir : {lib, std::filesystem::path(onPath.path())}) {
        QFile f(QString::fromStdString((dir / kConverterName).string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(onPath.path()));
    EXPECT_EQ(QFileInfo(FindConverter(QString::fromStdString(bin.string()))).canonicalFilePath(),
              QFileInfo(QString::fromStdString((lib / kConverterName).string())).canonicalFilePath());
    qputenv("PATH", oldPath);
}

// Both the Window and Button roles are set, so check boxes and buttons fill with the colour as
// well as plain widgets.
QPalette Background(QColor colour) {
    QPalette p;
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::Button, colour);
    return p;
}

// A stand-in for the window: a client area with the "B" box and the "S" button on it, and a
// screenshot command whose converter start and message box are recorded.
struct Window {
    // client is declared first, so it exists before check and button are made as its children; as
    // their Qt parent it also deletes them.
    QWidget client;
    QCheckBox* check = new QCheckBox("B", &client);
    QPushButton* button = new QPushButton("S", &client);
    // The hooks below capture this, so a Window has to stay where it was built.
    ScreenshotCommand command;
    QStringList statuses, messages;
    QString program;
    QStringList arguments;
    bool startWorks = true;

    Window() {
        client.resize(320, 200);
        client.setAutoFillBackground(true);
        client.setPalette(Background(QColor(240, 240, 240)));
        for (QWidget* w : {static_cast<QWidget*>(check), static_cast<QWidget*>(button)}) {
            w->setGeometry(8, 8, 60, 30);
            w->setAutoFillBackground(true);
            // Red controls would show up in the picture if the command failed to hide them.
            w->setPalette(Background(Qt::red));  // would show in the picture
        }
        // The check box stays at (8,8) and the button moves to (8,150), so the two do not overlap.
        button->move(8, 150);
        command.findConverter = [] { return QString("/opt/tools/nconvert"); };
        command.startConverter = [this](const QString& p, const QStringList& a) {
            program = p;
            arguments = a;
            // Records the program and arguments, and returns startWorks so a failed start can be
            // simulated.
            return startWorks;
        };
        command.showMessage = [this](const QString& text, const QString& title) {
            messages << title + ": " + text;
        };
        command.setStatus = [this](const QString& s) { statuses << s; };
    }
    QString Run(const std::string& imagePath, const QString& capture) {
        return command.Run(&client, {check, button}, QString::fromStdString(imagePath), capture);
    }
    // The command must show the controls again after the capture, whatever happened to the BMP or
    // the converter.
    bool ControlsShown() const { return !check->isHidden() && !button->isHidden(); }
};

TEST(Screenshot, SavesTheClientAreaWithoutTheControlsThenStartsTheConverter) {
    TempDir dir;
    const std::string folder = dir / "shots with spaces/";
    QDir().mkpath(QString::fromStdString(folder));
    const QString bmp = QString::fromStdString(folder + "pass 1.bmp");
    const QString png = QString::fromStdString(folder + "pass 1.png");
    Window w;

    // Run returns the last status: first the BMP is saved, then the converter is started.
    EXPECT_EQ(w.Run(folder, "/caps/pass 1.kss"), png + " converted and saved");
    EXPECT_EQ(w.statuses, (QStringList{bmp + " saved", png + " converted and saved"}));
    EXPECT_EQ(w.program, "/opt/tools/nconvert");
    // One argument per word, the path whole: a name cannot add options or commands.
    EXPECT_EQ(w.arguments, (QStringList{"-out", "png", "-transpcolor", "240", "240", "240",
                                        "-colors", "256", "-quiet", "-D", bmp}));
    EXPECT_TRUE(w.messages.isEmpty());
    EXPECT_TRUE(w.ControlsShown());

    const QImage picture(bmp, "BMP");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), w.client.size());
    // Every pixel must be the 240 grey. A single red pixel would mean a control was captured.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(picture.pixelColor(x, y), QColor(240, 240, 240)) << x << "," << y;
}

TEST(Screenshot, MissingConverterShowsTheMessageOnceAndKeepsTheSavedStatus) {
    TempDir dir;
    const std::string folder = dir.path() + "/";
    // Both a missing converter and a failed start must give the same single message box, titled
    // "Error". The status stays at "saved", and the BMP is left in place.
    for (bool found : {false, true}) {
        SCOPED_TRACE(found ? "start fails" : "not found");
        Window w;
        if (!found) w.command.findConverter = [] { return QString(); };
        w.startWorks = false;
        const QString bmp = QString::fromStdString(folder + "screenshot.bmp");
        EXPECT_EQ(w.Run(folder, ""), bmp + " saved");
        EXPECT_EQ(w.messages, QStringList{"Error: nconvert.exe not found"});
        EXPECT_EQ(w.statuses, QStringList{bmp + " saved"});
        EXPECT_TRUE(QFile::exists(bmp));
        EXPECT_TRUE(w.ControlsShown());
    }
}

TEST(Screenshot, UnsavableBmpIsReportedAndNothingIsStarted) {
    TempDir dir;
    Window w;
    // The folder does not exist, so saving the BMP fails.
    const std::string folder = dir / "missing/";
    const QString status = w.Run(folder, "/caps/pass1.kss");
    EXPECT_TRUE(status.startsWith(QString::fromStdString(folder) + "pass1.bmp could not be saved"))
        << status.toStdString();
    EXPECT_EQ(w.statuses, QStringList{status});
    // After a failed save the converter is never started and no message box is shown.
    EXPECT_TRUE(w.program.isEmpty());
    EXPECT_TRUE(w.messages.isEmpty());
    EXPECT_TRUE(w.ControlsShown());
}

TEST(Screenshot, TheShippedConverterTurnsTheScreenshotIntoAPng) {
    TempDir dir;
    const std::string folder = dir.path() + "/";
    Window w;
    w.command.findConverter = [] { return QString(NIMBRA_NCONVERT); };
    int exitCode = -1;
    w.command.startConverter = [&](const QString& p, const QStringList& a) {
        // The real converter runs to completion here, so the BMP's deletion and the PNG can be
        // checked right after Run.
        exitCode = QProcess::execute(p, a);  // waits, so the PNG can be looked at
        return exitCode == 0;
    };
    w.Run(folder, "/caps/pass.2018.kss");
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "pass.2018.bmp")));
    const QImage png(QString::fromStdString(folder + "pass.2018.png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), w.client.size());
    // (100,100) lies outside both controls (the check box at 8..68 × 8..38, the button from
    // y=150), so it is plain background and must come out fully transparent.
    EXPECT_EQ(qAlpha(png.pixel(100, 100)), 0);  // the window's background is transparent
}

}  // namespace
}  // namespace nimbra::ui
