// Runs one suite of the window tests, named by the first argument; the rest goes to QtTest.
#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/window_test_support.h"

int main(int argc, char** argv) {
    // Loads keep their frames in the archive, settings are remembered and pictures written:
    // all go to folders of the test's own, never the user's.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_PICTURES_DIR", home.filePath(QStringLiteral("Pictures")).toUtf8());
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());  // suites that need another separator set it themselves

    using namespace nimbra::ui::test;
    const std::map<std::string, std::function<std::unique_ptr<QObject>()>> suites = {
        {"layout", MakeLayoutTest},         {"configuration", MakeConfigurationTest},
        {"navigation", MakeNavigationTest}, {"open_commands", MakeOpenCommandsTest},
        {"image_tab", MakeImageTabTest},    {"exports_menu", MakeExportsMenuTest},
        {"charts", MakeChartsTest},         {"archive_menu", MakeArchiveMenuTest},
        {"charts", MakeChartsTest},         {"limits", MakeLimitsTest},
        {"pictures", MakePicturesTest},
        {"live", MakeLiveViewTest},
        {"frame_view", MakeFrameViewTest},
        {"settings_file", MakeSettingsFileTest},
        {"share_menu", MakeShareMenuTest},
        {"accessibility", MakeAccessibilityTest},
    };
    const auto suite = argc > 1 ? suites.find(argv[1]) : suites.end();
    if (suite == suites.end()) {
        std::fprintf(stderr, "usage: %s SUITE [QtTest options]; suites:", argv[0]);
        for (const auto& [name, make] : suites)
            std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::vector<char*> args{argv[0]};
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    const std::unique_ptr<QObject> tests = suite->second();
    return QTest::qExec(tests.get(), static_cast<int>(args.size()), args.data());
}
