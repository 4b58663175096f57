// Start-up settings: the screenshot folder and button from the defaults and conf.ini.
#include <QPushButton>
#include <QTest>

#include "ui/window_test_support.h"

namespace nimbra::ui::test {
namespace {

class ConfigurationTest : public QObject {
    Q_OBJECT

  private slots:
    void startUp_data() {
        QTest::addColumn<QByteArray>("confIni");  // a null array: no conf.ini at all
        QTest::addColumn<bool>("button");
        QTest::addColumn<QString>("imagePath");  // empty: the program folder and "/"
        QTest::newRow("no conf.ini") << QByteArray() << true << QString();
        QTest::newRow("empty conf.ini") << QByteArray("") << true << QString();
        QTest::newRow("yes in lower case")
            << QByteArray("screenshot = yes\r\n") << true << QString();
        QTest::newRow("NO hides") << QByteArray("SCREENSHOT=NO\r\n") << false << QString();
        QTest::newRow("path keeps its case, last wins, no final line end")
            << QByteArray("IMAGE_PATH=/a/\r\n#IMAGE_PATH=/b/\r\nimage_path = /Data/Shots/") << true
            << QStringLiteral("/Data/Shots/");
    }
    void startUp() {
        QFETCH(QByteArray, confIni);
        QFETCH(bool, button);
        QFETCH(QString, imagePath);
        WindowUnderTest t(confIni);
        QCOMPARE(!t.window->Command1()->isHidden(), button);
        QCOMPARE(t.window->ImagePath(), imagePath.isEmpty() ? t.dir.path() + "/" : imagePath);
        // The captions are in place before the settings are read.
        QCOMPARE(t.window->Option1(0)->text(), QStringLiteral("Beacon Count"));
    }
};

}  // namespace

std::unique_ptr<QObject> MakeConfigurationTest() {
    return std::make_unique<ConfigurationTest>();
}

}  // namespace nimbra::ui::test

#include "configuration_test.moc"
