// Broken and hostile captures: each has a defined outcome, and none may crash a reader, write
// outside the frame buffer or lose a decoded frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>

#include "readers/capture_readers.h"
#include "readers/frame_log.h"
#include "readers/kiss_codec.h"
#include "test_support.h"

namespace nimbra {
namespace {

using Reader = void (*)(DecoderState&, std::string_view, const LoadHooks&);
const std::pair<const char*, Reader> kReaders[] = {
    {"kiss", ReadKissBytes}, {"text", ReadTextBytes}, {"satnogs", ReadSatnogsBytes}};

TEST(HostileInput, EmptyAndRandomBytes) {
    std::mt19937 rng(7);
    std::string noise(1 << 20, '\0');
    for (auto& c : noise)
        c = static_cast<char>(rng());
    for (auto [name, read] : kReaders) {
        SCOPED_TRACE(name);
        DecoderState s;
        test::TempDir dir;
        s.Images.directory = dir.path();
        s.ResetCounters();
        read(s, "", {});
        EXPECT_EQ(s.FrameLog, "");
        read(s, noise, {});
        // Whatever was decoded is all there: every counted record has its slot.
        EXPECT_NE(s.ValidRecord(Group::Beacon, CountOf(s.BeaconCount)) != nullptr,
                  CountOf(s.BeaconCount) == 0);
        EXPECT_NE(s.ValidRecord(Group::Wod, CountOf(s.WodCount)) != nullptr,
                  CountOf(s.WodCount) == 0);
    }
}

TEST(HostileInput, KissFrameLongerThan100000Bytes) {
    DecoderState s;
    s.ResetCounters();
    std::string frame(150001, '\xDB');  // every byte escaped on the wire
    frame[0] = 0;
    ReadKissBytes(s, kiss::Encode(frame) + kiss::Encode(std::string(39, '\0')));
    EXPECT_EQ(s.FrameLog.substr(0, 9), "150001 | ");
    EXPECT_EQ(s.FrameLog.find("\r\n"), 9 + 150001u * 3);
    EXPECT_EQ(s.FrameBuffer[512], 0xDB);  // stored up to the buffer's end, kept by the next frame
    EXPECT_EQ(s.BeaconCount, 1);
}

TEST(HostileInput, FrameLogStopsAtItsLimitWhileDecodingGoesOn) {
    DecoderState s;
    s.ResetCounters();
    s.FrameLogLimit = 1000;
    std::string file;
    for (int i = 0; i < 20; ++i)
        file += kiss::Encode(std::string(39, '\x01'));
    ReadKissBytes(s, file);
    ReadKissBytes(s, file);
    EXPECT_EQ(s.BeaconCount, 40);
    EXPECT_TRUE(s.FrameLogFull);
    EXPECT_LE(s.FrameLog.size(), 1000u + std::string(kFrameLogFullLine).size());
    EXPECT_EQ(s.FrameLog.substr(s.FrameLog.size() - std::string(kFrameLogFullLine).size()),
              kFrameLogFullLine);
}

TEST(HostileInput, FilesThatCannotBeRead) {
    test::TempDir dir;
    DecoderState s;
    s.ResetCounters();
    for (auto kind : {CaptureKind::Kiss, CaptureKind::Text, CaptureKind::Satnogs}) {
        EXPECT_FALSE(LoadCaptureFile(s, kind, dir.path()).ok);        // a folder
        EXPECT_FALSE(LoadCaptureFile(s, kind, dir / "gone.kss").ok);  // deleted meanwhile
    }
    const std::string locked = dir / "locked.kss";
    test::WriteFile(locked, kiss::Encode(std::string(39, '\0')));
    chmod(locked.c_str(), 0);
    if (geteuid() != 0) {  // root reads it all the same
        EXPECT_FALSE(LoadKissFile(s, locked).ok);
    }
}

TEST(HostileInput, OddPathsLoadLikeAnyOther) {
    test::TempDir dir;
    const std::string path = dir / "pass 1; 'Kiruna' \"night\" \xC3\xB8.kss";
    test::WriteFile(path, kiss::Encode(std::string(39, '\0')));
    DecoderState s;
    s.ResetCounters();
    EXPECT_TRUE(LoadCaptureFile(s, *KindFromExtension(path), path).ok);
    EXPECT_EQ(s.BeaconCount, 1);
}

}  // namespace
}  // namespace nimbra
