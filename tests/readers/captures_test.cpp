// Every capture written by the tools stations use (GNU Radio's PDU printers, gr-satellites'
// KISS writer, the SatNOGS export) decodes to the frames its manifest lists, with their times.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "readers/capture_readers.h"
#include "test_support.h"

namespace nimbra {
namespace {

// One manifest entry: the frame's kind, its time text and its bytes decoded from hex.
struct SentFrame {
    std::string kind, time, bytes;
};

// The JSON is matched by a regex, not parsed. An entry counts only when kind, time and lowercase
// hex appear in that order inside one object, because [^}]*? cannot cross a closing brace. Entries
// that do not fit this pattern are skipped without any error.
std::vector<SentFrame> Manifest() {
    const std::string json = test::ReadFile(test::Fixture("captures/frames.json"));
    const std::regex entry(
        R"re("kind":\s*"(\w+)"[^}]*?"time":\s*"([^"]+)"[^}]*?"hex":\s*"([0-9a-f]+)")re");
    std::vector<SentFrame> frames;
    for (std::sregex_iterator it(json.begin(), json.end(), entry), end; it != end; ++it)
        frames.push_back({(*it)[1], (*it)[2], test::FromHex((*it)[3].str())});
    return frames;
}

// The frame bytes of each log line, without the fixed leading groups.
std::vector<std::string> LoggedFrames(const std::string& log, int skipGroups) {
    std::vector<std::string> frames;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // Everything after the first " | " is the hex part of a log line. Example: "4 | 00 C0 DB
        // 01 " with skipGroups 1 yields the bytes C0 DB 01.
        std::string hex = line.substr(line.find(" | ") + 3);
        std::string bytes;
        // Each group is two digits and a space, so group k starts at 3*k. The i + 2 <= size test
        // keeps a trailing group without its space.
        for (size_t i = 3 * static_cast<size_t>(skipGroups); i + 2 <= hex.size(); i += 3)
            bytes += test::FromHex(hex.substr(i, 2));
        frames.push_back(bytes);
    }
    return frames;
}

// A fixture file, the reader that loads it, and whether that file records reception times.
struct Capture {
    const char* file;
    CaptureKind kind;
    bool hasTimes;
};

class Captures : public testing::TestWithParam<Capture> {};

TEST_P(Captures, DecodeToTheManifestFrames) {
    const Capture& c = GetParam();
    const std::vector<SentFrame> sent = Manifest();
    // The manifest lists 18 frames. A regex that silently dropped entries would fail here first.
    ASSERT_EQ(sent.size(), 18u);

    DecoderState s;
    test::TempDir dir;
    s.Images.directory = dir.path();
    s.ResetCounters();
    ASSERT_TRUE(LoadCaptureFile(s, c.kind, test::Fixture(std::string("captures/") + c.file)).ok);

    // SatNOGS log lines have two leading groups removed, the other formats one, before comparing
    // with the manifest bytes.
    const auto logged = LoggedFrames(s.FrameLog, c.kind == CaptureKind::Satnogs ? 2 : 1);
    ASSERT_EQ(logged.size(), sent.size());
    std::int64_t beacons = 0, wods = 0, images = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(test::ToHex(logged[i]), test::ToHex(sent[i].bytes));

        // Decode the manifest's frame on its own and compare the record the capture produced.
        DecoderState alone;
        alone.Images.directory = dir.path();
        test::LoadFrame(alone, sent[i].bytes);
        alone.FrameTime = c.hasTimes ? sent[i].time : "";
        DispatchFrame(alone, static_cast<int>(sent[i].bytes.size()));
        if (sent[i].kind == "beacon") {
            // ++beacons is the 1-based index of this beacon among the capture's beacon records.
            const TelemetryRecord* r = s.ValidRecord(Group::Beacon, ++beacons);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->Time, alone.BeaconRecords.Find(1)->Time);
            EXPECT_EQ(r->Value, alone.BeaconRecords.Find(1)->Value);
        } else if (sent[i].kind == "wod") {
            const TelemetryRecord* r = s.ValidRecord(Group::Wod, ++wods);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->Time, alone.WodRecords.Find(1)->Time);
            EXPECT_EQ(r->Value, alone.WodRecords.Find(1)->Value);
        } else if (sent[i].kind == "image") {
            ++images;
        }
    }
    EXPECT_EQ(s.BeaconCount, beacons);
    EXPECT_EQ(s.WodCount, wods);
    EXPECT_EQ(s.ImageFrameCount, images);
    // The first beacon's time is empty whenever the capture has no times.
    EXPECT_EQ(s.BeaconRecords.Find(1)->Time, c.hasTimes ? "2020-09-13 12:26:40" : "");
}

// Test names are built from the file names, with dots changed to underscores, because gtest names
// allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(RealTools, Captures,
                         testing::Values(Capture{"kiss_ts.kss", CaptureKind::Kiss, true},
                                         Capture{"kiss_plain.kss", CaptureKind::Kiss, false},
                                         Capture{"pdu_hexdump.txt", CaptureKind::Text, false},
                                         Capture{"pdu_ts.txt", CaptureKind::Text, true},
                                         Capture{"pdu_ts_count.txt", CaptureKind::Text, true},
                                         Capture{"pdu38.txt", CaptureKind::Text, false},
                                         Capture{"pdu38_ts.txt", CaptureKind::Text, true},
                                         Capture{"satnogs.csv", CaptureKind::Satnogs, true}),
                         [](const auto& param) {
                             std::string name = param.param.file;
                             for (char& ch : name)
                                 if (ch == '.') ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace nimbra
