// GoogleTest main for the chart tests: widgets need a QApplication before the first test runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    // The user's own settings and pictures stay out of the tests.
    const QTemporaryDir xdg;
    qputenv("XDG_CONFIG_HOME", xdg.path().toLocal8Bit());
    qputenv("XDG_PICTURES_DIR", (xdg.path() + "/Pictures").toLocal8Bit());
    // ctest sets offscreen; so does this when the executable is run by hand or listed for
    // discovery without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
