// The CSV export and the output names: exact bytes of both files, what is left out, where the
// files go, and that a failed write keeps the previous files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "export_test_support.h"
#include "output/exports.h"

namespace nimbra {
namespace {

// Each of the beacon CSV's 24 column names ends in ";", the last one included, and the header ends
// in CR LF; its second and third data columns are Beacon Count and Solar 0 Volt.
const std::string kBeaconHeader =
    "time;Beacon Count;Solar 0 Volt;Solar 1 Volt;Solar 2 Volt;EPS Temp 0;EPS Temp 1;EPS Temp 2;"
    "EPS Temp 3;EPS Boot Cause;EPS Batt Mode;Solar Curr;Sys In Curr;Batt Voltage;Radio PA Temp;"
    "TX Count;RX Count;OBC Temp 0;OBC Temp 1;Ang Velo Mag;Mag X;Mag Y;Mag Z;Main Axis Rot;\r\n";
// The WOD header is "time" plus 42 columns, and it keeps "Sun Sensor -Z", which the TLM report
// leaves out.
const std::string kWodHeader =
    "time;Solar 0 Volt;Solar 1 Volt;Solar 2 Volt;Sol Reg Temp 0;Sol Reg Temp 1;Sol Reg Temp 2;"
    "Battery Temp;Boot Cause;Battery Mode;Solar Curr;System Curr;Battery Volt;EPS Boot Count;"
    "Radio PA Temp;TX Count;RX Count;RX RF Power;RF Error;Radio Boot Cnt;OBC Temp 0;OBC Temp 1;"
    "Gyro X;Gyro Y;Gyro Z;Mag X;Mag Y;Mag Z;Solar Curr 0;Solar Curr 1;Solar Curr 2;"
    "Solar Temp +X;Solar Temp +Y;Solar Temp -X;Solar Temp -Y;Solar Temp +Z;Solar Temp -Z;"
    "Sun Sensor +X;Sun Sensor +Y;Sun Sensor -X;Sun Sensor -Y;Sun Sensor +Z;Sun Sensor -Z;\r\n";

// A fresh DecoderState has no CurrentFile, so both writers refuse with the same status and list
// nothing as written.
TEST(CsvExport, BeforeAnyLoadOnlyReportsNoInputFile) {
    DecoderState s;
    for (const ExportStatus& status :
         {WriteCsvFiles(s, '.'), WriteTlmFile(s.CurrentFile, PanelTextsForPosition(s, 1, '.'))}) {
        EXPECT_FALSE(status.ok);
        EXPECT_EQ(status.text, "no input file");
        EXPECT_TRUE(status.written.empty());
    }
    // With an empty base name, the outputs would be "_wod.csv" and ".tlm" in the working folder,
    // so their absence shows that nothing was written.
    EXPECT_FALSE(std::filesystem::exists("_wod.csv"));
    EXPECT_FALSE(std::filesystem::exists(".tlm"));
}

// Both separators run on one load, so the second pass overwrites the first; only the decimal mark
// changes (0.144 becomes 0,144), never the ";" between fields.
TEST(CsvExport, WritesTheWodFileThenTheBeaconFileByteForByte) {
    struct Case {
        char separator;
        std::string line0, line1;
    };
    const Case cases[] = {
        {'.',
         "2024-03-21 "
         "10:15:00;0;0.144;0;0;-100;-100;-100;-100;0;0;0;0;0;-100;0;0;-100;-100;0;1.8;0;0;0;\r\n",
         "2024-03-21 "
         "10:15:01;0;0.144;0;0;-100;-100;-100;-100;0;0;0;0;0;-100;0;0;-100;-100;0;1.8;0;0;0;\r\n"},
        {',',
         "2024-03-21 "
         "10:15:00;0;0,144;0;0;-100;-100;-100;-100;0;0;0;0;0;-100;0;0;-100;-100;0;1,8;0;0;0;\r\n",
         "2024-03-21 "
         "10:15:01;0;0,144;0;0;-100;-100;-100;-100;0;0;0;0;0;-100;0;0;-100;-100;0;1,8;0;0;0;\r\n"},
    };
    test::TempDir dir;
    DecoderState s;
    test::LoadBeacons(s, 2, dir / "pass.kss");  // beacons only: the WOD file is its header alone
    for (const Case& c : cases) {
        SCOPED_TRACE(c.separator);
        // Writing again replaces both files.
        ExportStatus status = WriteCsvFiles(s, c.separator);
        EXPECT_TRUE(status.ok);
        // The text names only the beacon file, the last one written, while `written` lists both in
        // the order they were written: WOD first.
        EXPECT_EQ(status.text, dir / "pass_beacon.csv has been written");
        EXPECT_EQ(status.written,
                  (std::vector<std::string>{dir / "pass_wod.csv", dir / "pass_beacon.csv"}));
        EXPECT_EQ(test::ReadFile(dir / "pass_wod.csv"), kWodHeader);
        EXPECT_EQ(test::ReadFile(dir / "pass_beacon.csv"), kBeaconHeader + c.line0 + c.line1);
    }
}

// LoadBeacons calls ResetCounters before each load, so the second load of one beacon replaces the
// three decoded before it.
TEST(CsvExport, RecordsOfAnEarlierLoadAreNotWritten) {
    test::TempDir dir;
    DecoderState s;
    test::LoadBeacons(s, 3, dir / "pass.kss");
    test::LoadBeacons(s, 1, dir / "pass.kss");
    ASSERT_TRUE(WriteCsvFiles(s, '.').ok);
    const std::string beacons = test::ReadFile(dir / "pass_beacon.csv");
    // Three newlines would mean a leftover record of the first load, and five would mean all four
    // records.
    EXPECT_EQ(std::count(beacons.begin(), beacons.end(), '\n'), 2);  // the header and record 1
}

TEST(OutputNames, CutAtTheFirstDotOfTheFileNameOnly) {
    struct Case {
        std::string folder, file, base;
    };
    const Case cases[] = {
        {"caps", "pass.2018.kss", "pass"},      // several dots: the first one counts
        {"data.old", "x.kss", "x"},             // a dot in a folder name is not cut
        {".cache/nimbra", "pass.csv", "pass"},  // nor in a hidden folder
        {"caps", "noext", "noext"},             // no dot: the whole name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + "/" + c.file);
        test::TempDir dir;
        // LoadBeacons never creates the capture, but its folder must exist for the outputs to be
        // written beside it.
        std::filesystem::create_directories(dir / c.folder);
        const std::string folder = dir / c.folder;
        EXPECT_EQ(OutputBase(folder + "/" + c.file), folder + "/" + c.base);

        DecoderState s;
        test::LoadBeacons(s, 1, folder + "/" + c.file);
        EXPECT_TRUE(WriteCsvFiles(s, '.').ok);
        EXPECT_TRUE(WriteTlmFile(s.CurrentFile, PanelTextsForPosition(s, 1, '.')).ok);
        // Listing sorts by bytes, so ".tlm" comes before "_beacon.csv" because '.' (0x2E) sorts
        // below '_' (0x5F).
        EXPECT_EQ(test::Listing(folder),
                  (std::vector<std::string>{c.base + ".tlm", c.base + "_beacon.csv",
                                            c.base + "_wod.csv"}));
        EXPECT_EQ(test::Listing(dir.path()).size(), 1u);  // nothing beside the capture's folder
    }
    // A bare name with no folder part is cut in the same way.
    EXPECT_EQ(OutputBase("pass.kss"), "pass");
    EXPECT_EQ(OutputBase("a.b.c"), "a");
}

TEST(CsvExport, AFailedWriteKeepsThePreviousFiles) {
    test::TempDir dir;
    DecoderState s;
    test::LoadBeacons(s, 1, dir / "pass.kss");
    ASSERT_TRUE(WriteCsvFiles(s, '.').ok);
    ASSERT_TRUE(WriteTlmFile(s.CurrentFile, PanelTextsForPosition(s, 1, '.')).ok);
    const std::string oldBeacons = test::ReadFile(dir / "pass_beacon.csv");
    const std::string oldTlm = test::ReadFile(dir / "pass.tlm");

    // The WOD file (its header alone) fits below the limit; 40 beacon lines and the report do not.
    test::LoadBeacons(s, 40, dir / "pass.kss");
    // The limit lives in its own block, so its destructor restores the old limit before the
    // results are checked and the files are read.
    ExportStatus csv, tlm;
    {
        test::FileSizeLimit limit(1000);
        csv = WriteCsvFiles(s, '.');
        // The report is about 35 lines of 82 bytes each (80 columns plus CR LF), roughly 2,870
        // bytes, so it exceeds the 1,000-byte limit as well.
        tlm = WriteTlmFile(s.CurrentFile, PanelTextsForPosition(s, 2, '.'));
    }
    EXPECT_FALSE(csv.ok);
    // The reason in the parentheses varies, so only the start is compared: rfind with position 0
    // returns 0 only when the text starts with that prefix.
    EXPECT_EQ(csv.text.rfind(dir / "pass_beacon.csv could not be written (", 0), 0u) << csv.text;
    // The WOD file succeeds and the beacon file fails, so `written` holds only the file completed
    // before the failure.
    EXPECT_EQ(csv.written, std::vector<std::string>{dir / "pass_wod.csv"});
    EXPECT_FALSE(tlm.ok);
    EXPECT_EQ(tlm.text.rfind(dir / "pass.tlm could not be written (", 0), 0u) << tlm.text;

    // The files from the earlier write survive byte for byte, so the target is not truncated in
    // place before the new contents are complete.
    EXPECT_EQ(test::ReadFile(dir / "pass_beacon.csv"), oldBeacons);
    EXPECT_EQ(test::ReadFile(dir / "pass.tlm"), oldTlm);
    EXPECT_EQ(test::Listing(dir.path()),
              (std::vector<std::string>{"pass.tlm", "pass_beacon.csv",
                                        "pass_wod.csv"}));  // no temporary left
}

}  // namespace
}  // namespace nimbra
