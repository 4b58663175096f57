// A million frames through nimbra-cli, whose outputs are written while it decodes: they must be
// the bytes of the same load held in memory. The capture repeats one block of frames (its time
// frames included), so the in-memory load of one block tells every line of the whole.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "capture_generator.h"
#include "output/exports.h"
#include "readers/capture_readers.h"
#include "test_support.h"

namespace nimbra {
namespace {

constexpr long kBlockFrames = 1000, kBlocks = 1000;

// True when the file at `path` holds `head`, then `body` `times` over (read piece by piece).
::testing::AssertionResult HoldsRepeated(const std::string& path, const std::string& head,
                                         const std::string& body, long times) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return ::testing::AssertionFailure() << path << " is missing";
    std::string piece(head.size(), '\0');
    if (!in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || piece != head)
        return ::testing::AssertionFailure() << path << ": the head differs";
    piece.resize(body.size());
    for (long n = 0; n < times; ++n)
        if (!in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || piece != body)
            return ::testing::AssertionFailure() << path << ": block " << n << " differs";
    if (in.peek() != std::char_traits<char>::eof())
        return ::testing::AssertionFailure() << path << " goes on after the last block";
    return ::testing::AssertionSuccess();
}

TEST(StreamedLoad, AMillionFramesWriteWhatTheLoadInMemoryWrites) {
    test::TempDir dir;
    const auto block = gen::GenerateCapture(CaptureKind::Kiss, kBlockFrames, 7);
    {
        std::ofstream out(dir / "year.kss", std::ios::binary);
        for (long n = 0; n < kBlocks; ++n)
            out << block.bytes;
    }

    // One block held in memory, as the window loads it.
    test::WriteFile(dir / "block.kss", block.bytes);
    DecoderState s;
    s.Images.directory = dir / "ref";
    s.ResetCounters();
    s.CurrentFile = dir / "block.kss";
    ASSERT_TRUE(LoadCaptureFile(s, CaptureKind::Kiss, s.CurrentFile).ok);
    const std::int64_t beacons = s.Count(Group::Beacon), wods = s.Count(Group::Wod);
    ASSERT_GT(beacons, 0);
    ASSERT_GT(wods, 0);

    // --tlm asks for a record deep in the load: the one of the block at the same place.
    const std::int64_t position = std::min(beacons, wods) * 700 + 5;
    const std::string command = "cd '" + dir.path() + "' && '" NIMBRA_CLI
                                "' --csv --log year.log --tlm " + std::to_string(position) +
                                " --images pics year.kss >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::ReadFile(dir / "err.txt");
    EXPECT_EQ(test::ReadFile(dir / "out.txt")
                  .rfind("Beacons: " + std::to_string(beacons * kBlocks) +
                             "\nWOD: " + std::to_string(wods * kBlocks) + "\n",
                         0),
              0u);

    for (Group g : {Group::Wod, Group::Beacon}) {
        std::string head;
        AppendCsvHeader(head, g);
        const std::string body = CsvText(s, g, '.').substr(head.size());
        EXPECT_TRUE(HoldsRepeated(dir / (g == Group::Wod ? "year_wod.csv" : "year_beacon.csv"),
                                  head, body, kBlocks));
    }
    EXPECT_TRUE(HoldsRepeated(dir / "year.log", "", s.FrameLog, kBlocks));

    // Each group numbers its records on its own: record `position` of a group is its record
    // (position - 1) % count + 1 of the block.
    PanelTexts panel = PanelTextsForPosition(s, (position - 1) % beacons + 1, '.');
    const PanelTexts wodPanel = PanelTextsForPosition(s, (position - 1) % wods + 1, '.');
    for (int i = kFirstWodParameter; i <= kLastWodParameter; ++i)
        panel[static_cast<std::size_t>(i)] = wodPanel[static_cast<std::size_t>(i)];
    EXPECT_EQ(test::ReadFile(dir / "year.tlm"), TlmText(panel));
}

}  // namespace
}  // namespace nimbra
