// The one order of capture files: letter case ignored in every script, as the window and the
// command line both read a load.
#include "io/path_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbra {
namespace {

TEST(PathOrder, CaseIsIgnoredBeyondAscii) {
    struct Case {
        std::vector<std::string> given, loaded;
    };
    const Case cases[] = {
        {{"/c/Ärger.kss", "/c/äpfel.kss"}, {"/c/äpfel.kss", "/c/Ärger.kss"}},
        {{"/c/B.kss", "/c/a.csv"}, {"/c/a.csv", "/c/B.kss"}},
        {{"/c/äpfel.kss", "/c/Zebra.kss"}, {"/c/Zebra.kss", "/c/äpfel.kss"}},
        {{"/c/ПЕРЕДАЧА.kss", "/c/ёлка.kss", "/c/АПРЕЛЬ.kss"},
         {"/c/АПРЕЛЬ.kss", "/c/ПЕРЕДАЧА.kss", "/c/ёлка.kss"}},
        // Equal but for case: the given order stays.
        {{"/c/PASS.kss", "/c/pass.kss"}, {"/c/PASS.kss", "/c/pass.kss"}},
        {{"/c/pass.kss", "/c/PASS.kss"}, {"/c/pass.kss", "/c/PASS.kss"}},
        // A name that is not UTF-8 sorts after every character.
        {{"/c/\xC4rger.kss", "/c/zz.kss"}, {"/c/zz.kss", "/c/\xC4rger.kss"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.front());
        std::vector<std::string> paths = c.given;
        SortCaptureFiles(paths);
        EXPECT_EQ(paths, c.loaded);
    }
    EXPECT_EQ(PathOrderKey("ÄÖÜ"), PathOrderKey("äöü"));
    EXPECT_NE(PathOrderKey("\xC4"), PathOrderKey("\xE4"));
}

TEST(PathOrder, RelativePathsAreOrderedAsTheirFullPaths) {
    std::vector<std::string> paths = {"b/x.kss", "/a/y.kss"};
    SortCaptureFiles(paths);
    EXPECT_EQ(paths, (std::vector<std::string>{"/a/y.kss", "b/x.kss"}));
    EXPECT_EQ(CaptureFileOrder({"b/x.kss", "/a/y.kss"}), (std::vector<std::size_t>{1, 0}));
}

}  // namespace
}  // namespace nimbra
