// A main window under test: its own program folder, the file dialog and message boxes
// answered from lists, the end of the program counted; and small capture files made to order.
#pragma once

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QObject>
#include <QRadioButton>
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <optional>

#include "ui/window/form1.h"
#include "ui/window/look.h"

namespace nimbra::ui::test {

std::unique_ptr<QObject> MakeLayoutTest();
std::unique_ptr<QObject> MakeConfigurationTest();
std::unique_ptr<QObject> MakeNavigationTest();
std::unique_ptr<QObject> MakeOpenCommandsTest();
std::unique_ptr<QObject> MakeImageTabTest();
std::unique_ptr<QObject> MakeExportsMenuTest();
std::unique_ptr<QObject> MakeChartsTest();
std::unique_ptr<QObject> MakeArchiveMenuTest();
std::unique_ptr<QObject> MakeLimitsTest();
std::unique_ptr<QObject> MakePicturesTest();
std::unique_ptr<QObject> MakeLiveViewTest();
std::unique_ptr<QObject> MakeFrameViewTest();
std::unique_ptr<QObject> MakeSettingsFileTest();
std::unique_ptr<QObject> MakeShareMenuTest();
std::unique_ptr<QObject> MakeAccessibilityTest();

// The texts of a list's lines, in order.
inline QStringList Lines(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

inline QString Fixture(const QString& name) {
    return QStringLiteral(NIMBRA_FIXTURES "/captures/") + name;
}

// A KISS capture of `count` beacon frames, each after a time frame "2024-01-01 00:MM:SS".
// The data bytes stay below 0xB0, so no escaping is needed.
inline QByteArray BeaconKiss(int count, int seed = 1) {
    QByteArray out;
    for (int n = 0; n < count; ++n) {
        const QString time = QStringLiteral("2024-01-01 00:%1:%2")
                                 .arg(n / 60 % 60, 2, 10, QChar('0'))
                                 .arg(n % 60, 2, 10, QChar('0'));
        out += '\xC0';
        out += '\x09';
        out += time.toLatin1();
        out += '\xC0';
        out += '\xC0';
        out += '\0';
        for (int k = 0; k < 38; ++k)
            out += static_cast<char>((n * 7 + k * 3 + seed) % 0xB0);
        out += '\xC0';
    }
    return out;
}

struct WindowUnderTest {
    // `limitsCsv`, if given, is the settings folder's limits file at start.
    explicit WindowUnderTest(const QByteArray& confIni = QByteArray(),
                             const QByteArray& limitsCsv = QByteArray()) {
        if (!confIni.isNull()) Write(QStringLiteral("conf.ini"), confIni);
        // The settings folder (limits.csv) is the test's own, never the user's.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Path(QStringLiteral("config"))));
        if (!limitsCsv.isNull()) {
            QDir(dir.path()).mkpath(QStringLiteral("config/nimbra"));
            Write(QStringLiteral("config/nimbra/limits.csv"), limitsCsv);
        }
        window = std::make_unique<Form1>(dir.path());
        window->State().Images.directory = ToPath(dir.path());
        window->State().Images.NumberAfterExistingFiles();
        window->State().Pictures.SetFolder(ToPath(pictures.path()));
        window->seams.chooseFiles = [this](const QString& filter) -> std::optional<QStringList> {
            filters << filter;
            if (answers.empty()) return std::nullopt;
            auto answer = answers.front();
            answers.pop_front();
            return answer;
        };
        window->seams.showMessage = [this](const QString&, const QString& text) {
            messages << text;
        };
        window->seams.endProgram = [this] { ++ends; };
    }

    QString Path(const QString& name) const { return dir.filePath(name); }
    QString Write(const QString& name, const QByteArray& bytes) const {
        QFile file(Path(name));
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
        return Path(name);
    }
    QString Copy(const QString& fixture, const QString& name) const {
        QFile::copy(Fixture(fixture), Path(name));
        QFile(Path(name)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return Path(name);
    }

    template <class T>
    T* Find(const QString& name) const {
        return window->findChild<T*>(name);
    }
    QString Value(int i) const {
        return Find<QLineEdit>(QStringLiteral("Text1_%1").arg(i))->text();
    }
    QString Text2() const { return Find<QLineEdit>(QStringLiteral("Text2"))->text(); }
    QString Text4() const { return window->Text4()->text(); }
    void Trigger(const char* action) const { window->findChild<QAction*>(action)->trigger(); }

    QTemporaryDir dir;  // the program's folder; captures and pictures go here too
    QTemporaryDir pictures;  // the assembled pictures
    std::unique_ptr<Form1> window;
    std::deque<std::optional<QStringList>> answers;  // what the file dialog returns, in turn
    QStringList filters;                             // what it was asked for
    QStringList messages;
    int ends = 0;
};

}  // namespace nimbra::ui::test
