// One golden end-to-end test per capture kind: a capture written by a real tool, its reader, the
// decoders and both exports, compared byte for byte with files checked against the frames'
// manifest. All three captures hold the same timed frames, so they share one set of files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "export_test_support.h"
#include "output/exports.h"
#include "readers/capture_readers.h"

namespace nimbra {
namespace {

std::string Golden(const std::string& name) {
    return test::ReadFile(std::string(NIMBRA_GOLDEN) + "/" + name);
}

// Times, captions and units hold no ".", so the comma form is the golden file with "," for ".".
std::string WithComma(std::string text) {
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

class GoldenExports : public testing::TestWithParam<const char*> {};

TEST_P(GoldenExports, MatchTheCheckedFiles) {
    const std::string file = GetParam();
    test::TempDir dir;
    const std::string capture = dir / ("pass." + file.substr(file.rfind('.') + 1));
    std::filesystem::copy_file(test::Fixture("captures/" + file), capture);

    DecoderState s;
    s.Images.directory = dir.path();
    s.ResetCounters();
    s.CurrentFile = capture;
    ASSERT_TRUE(LoadCaptureFile(s, *KindFromExtension(capture), capture).ok);

    for (char separator : {'.', ','}) {
        SCOPED_TRACE(separator);
        auto expected = [&](const std::string& name) {
            return separator == '.' ? Golden(name) : WithComma(Golden(name));
        };
        ASSERT_TRUE(WriteCsvFiles(s, separator).ok);
        ASSERT_TRUE(WriteTlmFile(s.CurrentFile, PanelTextsForPosition(s, 2, separator)).ok);
        EXPECT_EQ(test::ReadFile(dir / "pass_wod.csv"), expected("captures_wod.csv"));
        EXPECT_EQ(test::ReadFile(dir / "pass_beacon.csv"), expected("captures_beacon.csv"));
        EXPECT_EQ(test::ReadFile(dir / "pass.tlm"), expected("captures_2.tlm"));
    }
}

INSTANTIATE_TEST_SUITE_P(EachKind, GoldenExports,
                         testing::Values("kiss_ts.kss", "pdu_ts.txt", "satnogs.csv"),
                         [](const testing::TestParamInfo<const char*>& p) {
                             std::string name = p.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace nimbra
