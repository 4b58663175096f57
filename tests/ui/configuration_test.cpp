// Start-up settings: the screenshot folder and button from the defaults and conf.ini.
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "ui/window/configuration.h"
#include "ui/window/remembered.h"
#include "ui/window_test_support.h"

namespace nimbra::ui::test {
namespace {

// Each slot builds its own window or settings, so the rows share no objects. Variables set with
// qputenv stay set for the rest of the process, so a later slot can still see XDG_CONFIG_HOME or
// XDG_PICTURES_DIR.
class ConfigurationTest : public QObject {
    Q_OBJECT

  private slots:
    // QtTest runs startUp once per row. A null QByteArray and QByteArray("") are different rows:
    // no file at all, and a file of zero bytes. Both keep the button and the default image path.
    void startUp_data() {
        QTest::addColumn<QByteArray>("confIni");  // a null array: no conf.ini at all
        QTest::addColumn<bool>("button");
        QTest::addColumn<QString>("imagePath");  // empty: the program folder and "/"
        QTest::newRow("no conf.ini") << QByteArray() << true << QString();
        QTest::newRow("empty conf.ini") << QByteArray("") << true << QString();
        QTest::newRow("yes in lower case")
            << QByteArray("screenshot = yes\r\n") << true << QString();
        QTest::newRow("NO hides") << QByteArray("SCREENSHOT=NO\r\n") << false << QString();
        // Worked: three lines name the path, and only the third, "/Data/Shots/", is expected. That
        // holds even with blanks around "=", a lower-case key, mixed case in the value and no CR
        // LF at the end.
        QTest::newRow("path keeps its case, last wins, no final line end")
            << QByteArray("IMAGE_PATH=/a/\r\n#IMAGE_PATH=/b/\r\nimage_path = /Data/Shots/") << true
            << QStringLiteral("/Data/Shots/");
    }
    void startUp() {
        QFETCH(QByteArray, confIni);
        QFETCH(bool, button);
        QFETCH(QString, imagePath);
        WindowUnderTest t(confIni);
        // isHidden is used because the window is never shown, and isVisible would be false for
        // every row.
        QCOMPARE(!t.window->Command1()->isHidden(), button);
        // An empty expected path stands for the test folder plus "/", e.g. "/tmp/x" becomes
        // "/tmp/x/".
        QCOMPARE(t.window->ImagePath(), imagePath.isEmpty() ? t.dir.path() + "/" : imagePath);
        // The captions are in place before the settings are read.
        QCOMPARE(t.window->Option1(0)->text(), QStringLiteral("Beacon Count"));
    }

    // conf.ini beside the program wins; without it the user's XDG one is read.
    void confIniPlaces_data() {
        QTest::addColumn<QByteArray>("beside");  // null: none
        QTest::addColumn<QByteArray>("user");    // null: none
        QTest::addColumn<bool>("button");
        QTest::addColumn<QString>("confIni");  // "beside", "user" or ""
        QTest::newRow("neither") << QByteArray() << QByteArray() << true << QString();
        QTest::newRow("user only")
            << QByteArray() << QByteArray("SCREENSHOT=NO\n") << false << QStringLiteral("user");
        QTest::newRow("beside wins")
            << QByteArray("SCREENSHOT=YES\n") << QByteArray("SCREENSHOT=NO\n") << true
            << QStringLiteral("beside");
    }
    void confIniPlaces() {
        QFETCH(QByteArray, beside);
        QFETCH(QByteArray, user);
        QFETCH(bool, button);
        QFETCH(QString, confIni);
        QTemporaryDir program, config;
        // The user file is then looked for at config/nimbra/conf.ini, which is userPath below.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        auto write = [](const QString& path, const QByteArray& bytes) {
            // QFile::open does not create folders, so the nimbra subfolder is made first.
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        const QString besidePath = program.path() + "/conf.ini";
        const QString userPath = config.path() + "/nimbra/conf.ini";
        // Only a null array skips the file. An empty array would still write a zero-byte conf.ini.
        if (!beside.isNull()) write(besidePath, beside);
        if (!user.isNull()) write(userPath, user);
        // The predicate says every folder is writable, so no fallback folder mixes into what this
        // slot checks.
        const WindowSettings s =
            ReadWindowSettings(program.path(), [](const QString&) { return true; });
        QCOMPARE(s.screenshotButton, button);
        // confIni names the file that was read: besidePath, userPath, or an empty string when
        // neither exists.
        QCOMPARE(s.confIni, confIni == "beside" ? besidePath
                            : confIni == "user" ? userPath
                                                : QString());
    }

    // Folders that are not writable send screenshots and pictures to $XDG_PICTURES_DIR/NIMBRA.
    void fallbackFolders_data() {
        QTest::addColumn<bool>("programWritable");
        QTest::addColumn<bool>("currentWritable");
        QTest::newRow("both writable") << true << true;
        QTest::newRow("installed program") << false << true;
        QTest::newRow("started in a read-only folder") << true << false;
        QTest::newRow("neither") << false << false;
    }
    void fallbackFolders() {
        QFETCH(bool, programWritable);
        QFETCH(bool, currentWritable);
        QTemporaryDir pictures;
        qputenv("XDG_PICTURES_DIR", pictures.path().toLocal8Bit());
        const QString fallback = pictures.path() + "/NIMBRA/";
        // The predicate reads an empty argument as the current folder and any other as the program
        // folder. This lets each row set the two independently.
        const WindowSettings s =
            ReadWindowSettings(QStringLiteral("/opt/nimbra/bin"), [&](const QString& folder) {
                return folder.isEmpty() ? currentWritable : programWritable;
            });
        // Worked for "installed program": imagePath and fallbackFolder are the fallback, and
        // imgFolder stays empty.
        QCOMPARE(s.imagePath, programWritable ? QStringLiteral("/opt/nimbra/bin/") : fallback);
        QCOMPARE(s.imgFolder, currentWritable ? QString() : fallback);
        QCOMPARE(s.fallbackFolder, programWritable && currentWritable ? QString() : fallback);
    }

    // The open dialogs' folders outlive the program; a folder gone since is forgotten.
    void rememberedDialogFolders() {
        // Each Remembered(file) is a new object over the same file, so every read checks what was
        // stored, not what one instance holds.
        QTemporaryDir config, captures;
        const QString file = config.path() + "/nimbra-decoder.conf";
        const QString kiss = QStringLiteral("KISS files (*.kss)");
        Remembered(file).SetDialogFolder(kiss, captures.path() + "/pass.kss");
        QCOMPARE(Remembered(file).DialogFolder(kiss), captures.path());
        QCOMPARE(Remembered(file).DialogFolder(QStringLiteral("CSV (*.csv)")), QString());
        // The stored folder, config/gone, does not exist, so the read gives an empty string.
        Remembered(file).SetDialogFolder(kiss, config.path() + "/gone/pass.kss");
        QCOMPARE(Remembered(file).DialogFolder(kiss), QString());
    }
};

}  // namespace

// Hands the caller a new ConfigurationTest that it owns.
std::unique_ptr<QObject> MakeConfigurationTest() {
    return std::make_unique<ConfigurationTest>();
}

}  // namespace nimbra::ui::test

#include "configuration_test.moc"
