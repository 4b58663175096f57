// conf.ini: which lines count, how keys and values are cut, and which line wins.
#include "io/conf_ini.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nimbra {
namespace {

// A nullopt expectation means no counted line set that key.
struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> imagePath;
    std::optional<bool> screenshot;
};

TEST(ConfIni, Table) {
    // In these rows the keys match in any letter case, values are trimmed, and only "YES" in any
    // case turns screenshot on. The last line naming a key wins.
    const Case cases[] = {
        {"empty file", "", std::nullopt, std::nullopt},
        {"lower-case key, spaces around =, yes", "screenshot = yes\r\n", std::nullopt, true},
        {"NO hides", "SCREENSHOT=NO\r\n", std::nullopt, false},
        {"Y is not YES", "SCREENSHOT=Y\r\n", std::nullopt, false},
        {"empty value hides", "SCREENSHOT=\r\n", std::nullopt, false},
        {"path keeps its letter case", "image_path = /home/Ops/Shots/ \r\n", "/home/Ops/Shots/",
         std::nullopt},
        {"empty path value", "IMAGE_PATH=\r\n", "", std::nullopt},
        {"comment line", "#IMAGE_PATH=/x/\r\n", std::nullopt, std::nullopt},
        {"line without =", "IMAGE_PATH /x/\r\nSCREENSHOT=NO\r\n", std::nullopt, false},
        {"unknown key", "LANGUAGE=de\r\n", std::nullopt, std::nullopt},
        {"later line wins", "IMAGE_PATH=/a/\r\nIMAGE_PATH=/b/\r\n", "/b/", std::nullopt},
        {"last line without line end", "SCREENSHOT=NO\r\nIMAGE_PATH=/c/", "/c/", false},
        {"= inside the value", "IMAGE_PATH=/d=e/\r\n", "/d=e/", std::nullopt},
        {"LF and CR line ends", "SCREENSHOT=no\nIMAGE_PATH=/f/\rSCREENSHOT=Yes", "/f/", true},
        {"blank lines between", "\r\n\r\nSCREENSHOT=YES\r\n\r\n", std::nullopt, true},
        {"UTF-8 mark before the first key", "\xEF\xBB\xBFSCREENSHOT=NO", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row is parsed on its own, so no row's setting carries into the next.
        const ConfIni conf = ParseConfIni(c.bytes);
        EXPECT_EQ(conf.imagePath, c.imagePath);
        EXPECT_EQ(conf.screenshot, c.screenshot);
    }
}

// The pictures_path key fills only picturesPath. An IMAGE_PATH line leaves it unset.
TEST(ConfIni, PicturesFolder) {
    EXPECT_EQ(ParseConfIni("pictures_path = /srv/Pictures/Sat\r\n").picturesPath,
              "/srv/Pictures/Sat");
    EXPECT_EQ(ParseConfIni("IMAGE_PATH=/x/\r\n").picturesPath, std::nullopt);
}

TEST(ConfIni, HostileFiles) {
    // Binary junk around a valid line: the junk lines are ignored, the valid one counts.
    static const char raw[] = "\x00\xff=\x01\r\n\xC0\xDB\r\nSCREENSHOT=NO\r\n\x00\x00";
    // Taking sizeof raw - 1 drops only the literal's closing NUL and keeps the embedded ones,
    // which constructing from a plain const char* would cut off at the first NUL.
    const std::string junk(raw, sizeof raw - 1);
    EXPECT_EQ(ParseConfIni(junk).screenshot, false);
    EXPECT_EQ(ParseConfIni(junk).imagePath, std::nullopt);

    // A 10 MB line, and a whole file without any line end.
    std::string huge = "IMAGE_PATH=" + std::string(10 << 20, 'x') + "\r\nSCREENSHOT=YES";
    const ConfIni conf = ParseConfIni(huge);
    ASSERT_TRUE(conf.imagePath.has_value());
    // The huge value is kept at full length, and the SCREENSHOT line after it still counts despite
    // lacking a line end.
    EXPECT_EQ(conf.imagePath->size(), std::size_t{10} << 20);
    EXPECT_EQ(conf.screenshot, true);
    // A whole file of '#' with no line end is one comment line and sets nothing.
    EXPECT_EQ(ParseConfIni(std::string(10 << 20, '#')).screenshot, std::nullopt);
}

}  // namespace
}  // namespace nimbra
