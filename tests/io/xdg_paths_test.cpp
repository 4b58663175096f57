// The XDG folders: environment first, then user-dirs.dirs, then the usual defaults.
#include "io/xdg_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace nimbra {
namespace {

using test::TempDir;

// Sets or (nullptr) clears environment variables for one test, restoring them afterwards.
class Env {
  public:
    // The old value is saved before the change so the destructor can put it back. A nullptr value
    // unsets the variable.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // Setting the same name twice saves two entries, the first holding the value from before
        // the test.
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Env() {
        // Restoring in reverse order applies the earliest saved value last, so a name set twice
        // ends up with its value from before the test.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

  private:
    // Each entry holds a name and its earlier value, where nullopt means the variable was unset.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// XDG_CONFIG_HOME is used only when it is an absolute path. A relative, empty or unset value falls
// back to $HOME/.config.
TEST(XdgPaths, ConfigHomeIsTheAbsoluteVariableElseHomeConfig) {
    struct Case {
        const char* variable;
        std::string expected;
    } cases[] = {{"/etc/station", "/etc/station"},
                 {"relative/config", "/home/op/.config"},
                 {"", "/home/op/.config"},
                 {nullptr, "/home/op/.config"}};
    for (const auto& c : cases) {
        // A fresh Env for each case restores HOME and XDG_CONFIG_HOME before the next case runs.
        Env env;
        env.Set("HOME", "/home/op");
        env.Set("XDG_CONFIG_HOME", c.variable);
        EXPECT_EQ(ConfigHome(), c.expected) << (c.variable ? c.variable : "(unset)");
        EXPECT_EQ(NimbraConfigDir(), c.expected + "/nimbra");
    }
}

// The order is the XDG_PICTURES_DIR variable, then an absolute or $HOME-based entry in
// user-dirs.dirs, then $HOME/Pictures. The relative entry in the fourth row is ignored.
TEST(XdgPaths, PicturesFromTheVariableThenUserDirsThenHomePictures) {
    TempDir config;
    struct Case {
        const char* variable;
        const char* userDirs;  // nullptr: no user-dirs.dirs
        std::string expected;
    } cases[] = {
        {"/data/pics", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/data/pics"},
        {nullptr, "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/op/Bilder"},
        {nullptr, "XDG_PICTURES_DIR=\"/srv/shots\"\n", "/srv/shots"},
        {nullptr, "XDG_PICTURES_DIR=\"relative\"\n", "/home/op/Pictures"},
        {nullptr, nullptr, "/home/op/Pictures"},
    };
    for (const auto& c : cases) {
        Env env;
        env.Set("HOME", "/home/op");
        // Pointing XDG_CONFIG_HOME at the temporary folder makes user-dirs.dirs be read from
        // there.
        env.Set("XDG_CONFIG_HOME", config.path().c_str());
        env.Set("XDG_PICTURES_DIR", c.variable);
        // Removing the file left by the previous case lets the "no user-dirs.dirs" row really have
        // none.
        std::remove((config / "user-dirs.dirs").c_str());
        // The temporary ofstream is closed at the end of this statement, so the file is complete
        // before XdgPicturesDir reads it.
        if (c.userDirs) std::ofstream(config / "user-dirs.dirs") << c.userDirs;
        EXPECT_EQ(XdgPicturesDir(), c.expected) << (c.userDirs ? c.userDirs : "(none)");
        EXPECT_EQ(NimbraPicturesDir(), c.expected + "/NIMBRA");
    }
}

TEST(XdgPaths, WritableFolders) {
    TempDir dir;
    EXPECT_TRUE(FolderIsWritable(dir.path()));
    // An empty path stands for the current folder of the test run.
    EXPECT_TRUE(FolderIsWritable(""));  // the current folder of the test run
    EXPECT_FALSE(FolderIsWritable(dir / "missing"));
}

}  // namespace
}  // namespace nimbra
