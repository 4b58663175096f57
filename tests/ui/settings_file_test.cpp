// The one settings file: every remembered value lands in the file the README names, and the
// values earlier versions left in two other files are moved into it once.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "ui/window/archive_menu.h"
#include "ui/window/settings_file.h"
#include "ui/window_test_support.h"

namespace nimbra::ui::test {
namespace {

// Creates the parent folders first. A failed open fails the test and returns only from this
// helper.
void WriteText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class SettingsFileTest : public QObject {
    Q_OBJECT

  private slots:
    // QTest runs init before each test. With XDG_CONFIG_HOME pointed at the temporary folder and
    // the file removed, each test starts from an empty settings file of its own.
    void init() {
        QVERIFY(home_.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.path()));
        UseTheSettingsFile();
        QFile::remove(SettingsFilePath());
    }

    void everyValueGoesToTheFileTheReadmeNames() {
        QCOMPARE(SettingsFilePath(), home_.path() + QStringLiteral("/nimbra/nimbra-decoder.conf"));
        QCOMPARE(QSettings().fileName(), SettingsFilePath());
        QSettings().setValue(QString::fromLatin1(kKeepFramesKey), false);
        // sync flushes the value to disk before a separate QSettings object reads the file.
        QSettings().sync();
        QCOMPARE(QSettings(SettingsFilePath(), QSettings::IniFormat)
                     .value(QString::fromLatin1(kKeepFramesKey), true)
                     .toBool(),
                 false);

        // A value written into that file by hand is the one the window uses.
        {
            // The scope closes the object, so the hand-written value is on disk before ArchivePath
            // reads it.
            QSettings file(SettingsFilePath(), QSettings::IniFormat);
            file.setValue(QString::fromLatin1(kArchivePathKey), home_.path() + "/mine.sqlite");
        }
        QCOMPARE(ArchiveMenu::ArchivePath(), ToPath(home_.path() + "/mine.sqlite"));
    }

    void strayFilesAreMovedInOnce() {
        const QString live = home_.path() + "/NIMBRA/Telemetry Decoder.conf";
        const QString keep = home_.path() + "/Unknown Organization/nimbra-decoder.conf";
        WriteText(live, "[live]\nhost=10.0.0.7\nport=8001\nfolder=/srv/passes\n");
        WriteText(keep, "[archive]\nkeepFrames=false\n");
        WriteText(home_.path() + "/Unknown Organization/other-program.conf", "[x]\ny=1\n");
        {
            // Closed before the move, so the move finds a port already present in the settings
            // file.
            QSettings file(SettingsFilePath(), QSettings::IniFormat);
            file.setValue(QStringLiteral("live/port"), 8100);  // the file's own value stays
        }

        // 3 counts the values moved in: host and folder from the live file and keepFrames from the
        // other. Port is not counted because the file already had one.
        QCOMPARE(MoveStraySettings(), 3);
        QSettings settings;
        QCOMPARE(settings.value(QStringLiteral("live/host")).toString(),
                 QStringLiteral("10.0.0.7"));
        QCOMPARE(settings.value(QStringLiteral("live/port")).toInt(), 8100);
        QCOMPARE(settings.value(QStringLiteral("live/folder")).toString(),
                 QStringLiteral("/srv/passes"));
        QCOMPARE(settings.value(QString::fromLatin1(kKeepFramesKey), true).toBool(), false);
        QVERIFY(!QFile::exists(live));
        // The folder the live file lived in is removed once it is empty.
        QVERIFY(!QDir(home_.path() + "/NIMBRA").exists());
        QVERIFY(!QFile::exists(keep));
        QVERIFY(QFile::exists(home_.path() + "/Unknown Organization/other-program.conf"));

        // Once: a later change is not undone by a second start.
        settings.setValue(QString::fromLatin1(kKeepFramesKey), true);
        settings.sync();
        // The stray files are gone, so a second call moves nothing and keeps the later true.
        QCOMPARE(MoveStraySettings(), 0);
        QCOMPARE(QSettings().value(QString::fromLatin1(kKeepFramesKey)).toBool(), true);
    }

  private:
    // One temporary folder serves every test of this object and is removed with it.
    QTemporaryDir home_;
};

}  // namespace

// The caller owns the new test object.
std::unique_ptr<QObject> MakeSettingsFileTest() {
    return std::make_unique<SettingsFileTest>();
}

}  // namespace nimbra::ui::test

#include "settings_file_test.moc"
