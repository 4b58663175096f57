// One load of 200,000 mixed frames in four files of every kind: every record present, counts
// right, exports complete. (Its speed is measured by the benchmarks, not here.)
#include <gtest/gtest.h>

#include <algorithm>

#include "capture_generator.h"
#include "output/exports.h"
#include "readers/capture_readers.h"
#include "test_support.h"

namespace nimbra {
namespace {

TEST(LargeLoad, TwoHundredThousandFramesInOneLoad) {
    test::TempDir dir;
    const std::pair<CaptureKind, const char*> files[] = {{CaptureKind::Kiss, "a.kss"},
                                                         {CaptureKind::Text, "b.txt"},
                                                         {CaptureKind::Satnogs, "c.csv"},
                                                         {CaptureKind::Kiss, "d.kss"}};
    long beacons = 0, wods = 0, images = 0;
    DecoderState s;
    s.Images.directory = dir.path();
    s.ResetCounters();
    unsigned seed = 1;
    for (auto [kind, name] : files) {
        auto capture = gen::GenerateCapture(kind, 50000, seed++);
        beacons += capture.beacons;
        wods += capture.wods;
        images += capture.images;
        test::WriteFile(dir / name, capture.bytes);
        s.CurrentFile = dir / name;
        ASSERT_TRUE(LoadCaptureFile(s, kind, s.CurrentFile).ok);
    }
    EXPECT_EQ(s.BeaconCount, beacons);
    EXPECT_EQ(s.WodCount, wods);
    EXPECT_EQ(s.ImageFrameCount, images);
    EXPECT_GT(beacons, 50000);  // both tables went past their reserved size
    EXPECT_GT(wods, 50000);
    EXPECT_EQ(std::count(s.FrameLog.begin(), s.FrameLog.end(), '\n'), 200000);

    ASSERT_TRUE(WriteCsvFiles(s, '.').ok);
    const std::string wodCsv = test::ReadFile(dir / "d_wod.csv");
    const std::string beaconCsv = test::ReadFile(dir / "d_beacon.csv");
    EXPECT_EQ(std::count(wodCsv.begin(), wodCsv.end(), '\n'), wods + 1);
    EXPECT_EQ(std::count(beaconCsv.begin(), beaconCsv.end(), '\n'), beacons + 1);
    // The last record of each table is the last line.
    const std::string lastWodTime = s.WodRecords.Find(wods)->Time.Str();
    EXPECT_EQ(wodCsv.substr(wodCsv.rfind("\r\n", wodCsv.size() - 3) + 2, lastWodTime.size()),
              lastWodTime);
}

}  // namespace
}  // namespace nimbra
