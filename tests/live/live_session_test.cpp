// Live sessions: the recording reloads to what the session showed; faults of the recording;
// the frame lines and status texts.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "live/live_session.h"
#include "live_test_support.h"
#include "readers/capture_readers.h"

namespace nimbra {
namespace {

using test::kArrival;

// The snapshot without the notes only a live session writes (dropped frames).
std::string WithoutNotes(std::string snapshot) {
    // Each pass cuts one note from its "... " marker through the end of its line, then searches
    // again from the start, so notes on back-to-back lines all go.
    for (std::size_t at; (at = snapshot.find("... ")) != std::string::npos;)
        snapshot.erase(at, snapshot.find('\n', at) + 1 - at);
    return snapshot;
}

// Splits every input at random points, feeds it through a live session with a moving clock, then
// reloads the recording from disk and expects the same snapshot the session showed.
TEST(LiveSession, TheRecordingLoadsToWhatTheSessionShowed) {
    // A fixed seed gives the same split points on every run, so a failure can be repeated.
    std::mt19937 random(99);
    for (const test::Input& in : test::Inputs()) {
        SCOPED_TRACE(in.name);
        // Each side gets its own picture folder, so the pictures one writes can never stand in for
        // the other's when the snapshots compare file contents.
        test::TempDir dir, livePictures, filePictures;
        const std::string path = dir / LiveRecordingName(kArrival);
        DecoderState live(64);
        live.Images.directory = livePictures.path();
        std::int64_t now = kArrival;
        // The clock lambda reads `now` by reference, so each increment in the loop below changes
        // the arrival time the session stamps on the next piece.
        LiveSession session(live, [&] { return now; });
        std::string error;
        ASSERT_TRUE(session.Start(path, error)) << error;
        EXPECT_EQ(live.CurrentFile, path);
        // Pieces of 1 to 700 bytes fall inside frames and between escape pairs as often as between
        // frames, which checks that the session joins split frames.
        std::uniform_int_distribution<std::size_t> size(1, 700);
        for (std::size_t at = 0; at < in.bytes.size();) {
            // The last piece is cut down to the bytes left, so `at` ends exactly at the input
            // size.
            const std::size_t n = std::min(size(random), in.bytes.size() - at);
            session.Receive(std::string_view(in.bytes).substr(at, n));
            at += n;
            now += 3;  // arrival times move on, the recording keeps each one
        }
        // Stop comes before the reload, so the recording is closed before it is read back.
        session.Stop();
        EXPECT_FALSE(session.Recording());
        EXPECT_EQ(session.RecordingError(), "");

        DecoderState file(64);
        file.Images.directory = filePictures.path();
        // The file side starts from reset counters, as a load in the window does, so the two
        // counters can only match if the recording holds every frame.
        file.ResetCounters();
        ASSERT_TRUE(LoadKissFile(file, path).ok);
        // Only the live snapshot has dropped-frame notes, because a reload never writes them; they
        // are stripped before the compare.
        EXPECT_EQ(test::Snapshot(file), WithoutNotes(test::Snapshot(live)));
    }
}

// All frames come in a single Receive call, so nothing can be spread over several ticks.
TEST(LiveSession, ABurstOfFiftyThousandFramesAtOnce) {
    test::TempDir dir;
    DecoderState s;
    s.Images.directory = dir.path();
    LiveSession session(s, [] { return kArrival; });
    std::string error;
    ASSERT_TRUE(session.Start(dir / "r.kss", error)) << error;
    const gen::GeneratedCapture burst = gen::GenerateCapture(CaptureKind::Kiss, 50000, 5);
    session.Receive(burst.bytes);
    session.Stop();
    // Every one of the 50000 frames is counted, and the beacon, WOD and image counts below must
    // equal what the generator reports it put in.
    EXPECT_EQ(session.Frames(), 50000);
    EXPECT_EQ(s.Count(Group::Beacon), burst.beacons);
    EXPECT_EQ(s.Count(Group::Wod), burst.wods);
    EXPECT_EQ(s.ImageFrameCount, burst.images);
}

// Each path fails for a different system reason. Start must return that text, must not run, and
// must leave the state's current file as it was.
TEST(LiveSession, DoesNotStartWithoutItsRecording) {
    test::TempDir dir;
    // "plain" is a regular file, so a path that goes through it fails with "Not a directory".
    test::WriteFile(dir / "plain", "x");
    // An existing file at the recording path must make Start fail with "File exists" and not be
    // overwritten.
    test::WriteFile(dir / "taken.kss", "earlier");
    struct Case {
        std::string path, reason;
    } cases[] = {
        {dir / "missing/nimbra_live.kss", "No such file or directory"},
        {dir / "plain/nimbra_live.kss", "Not a directory"},
        {dir / "taken.kss", "File exists"},
    };
    for (const auto& c : cases) {
        DecoderState s;
        s.CurrentFile = "before.kss";
        LiveSession session(s);
        std::string error;
        EXPECT_FALSE(session.Start(c.path, error));
        EXPECT_EQ(error, c.reason);
        EXPECT_FALSE(session.Running());
        EXPECT_EQ(s.CurrentFile, "before.kss");
    }
    // The failed Start left the earlier file's bytes untouched.
    EXPECT_EQ(test::ReadFile(dir / "taken.kss"), "earlier");
}

// On Linux, writes to /dev/full fail with "No space left on device", so the recording fails while
// decoding goes on.
TEST(LiveSession, AFullDiskStopsTheRecordingNotTheDecoding) {
    DecoderState s;
    LiveSession session(s, [] { return kArrival; });
    std::vector<std::string> stops;
    session.onRecordingStopped = [&](const std::string& why) { stops.push_back(why); };
    std::string error;
    ASSERT_TRUE(session.Start("/dev/full", error, false)) << error;
    session.Receive(test::Beacon(1));
    session.Receive(test::Beacon(2));
    // By this Tick the failure must already have been reported once through onRecordingStopped.
    session.Tick();
    // Both beacons are still decoded although neither could be written.
    EXPECT_EQ(s.Count(Group::Beacon), 2);
    // The failure is reported exactly once, with the system error text, even though two frames hit
    // it.
    EXPECT_EQ(stops, std::vector<std::string>{"No space left on device"});
    EXPECT_FALSE(session.Recording());
    EXPECT_EQ(RecordingStoppedText("/dev/full", stops[0]),
              "recording stopped: /dev/full: No space left on device (the frames received "
              "stay; decoding goes on)");
}

// Receives one frame of each kind plus a time frame and checks the line each produces, then the
// status texts built from the session's count and last arrival.
TEST(LiveSession, FrameLinesAndStatusTexts) {
    test::TempDir dir;
    DecoderState s;
    s.Images.directory = dir.path();
    LiveSession session(s, [] { return kArrival; });
    std::vector<std::string> lines;
    session.onFrame = [&](const KissFrame& f) { lines.push_back(FrameLine(s, f)); };
    std::string error;
    ASSERT_TRUE(session.Start(dir / "r.kss", error)) << error;
    // The 139 encoded bytes are one leading zero byte and 138 frame bytes; setting byte 6 to 12
    // makes the line below read "image chunk 12".
    std::string image(139, '\0');
    image[6] = 12;
    // Order: beacon (1+38 bytes), WOD (1+96), a time frame 2000 ms after arrival, the image, a
    // frame of 1+40 bytes that fits no group, and a second beacon.
    session.Receive(test::Beacon(1) + kiss::Encode(std::string(97, '\0')) +
                    test::TimeFrame(kArrival + 2000) + kiss::Encode(image) +
                    kiss::Encode(std::string(41, '\0')) + test::Beacon(2));
    // Only the image line shows 21:04:07, because the time frame 2000 ms ahead stamps just the
    // frame after it; the frames that follow go back to the arrival clock, and the time frame gets
    // no line of its own.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "2026-12-12 21:04:05 beacon 1", "2026-12-12 21:04:05 wod 1",
                         "2026-12-12 21:04:07 image chunk 12", "2026-12-12 21:04:05 other 40 bytes",
                         "2026-12-12 21:04:05 beacon 2"}));
    // Five frames are counted; the time frame is not one of them.
    EXPECT_EQ(session.Frames(), 5);
    EXPECT_EQ(LiveRecordingName(kArrival), "nimbra_live_20261212_210405.kss");
    const std::string server = "127.0.0.1:8100";
    EXPECT_EQ(ConnectingText(server), "connecting to 127.0.0.1:8100");
    // "last at 21:04:05" comes from the arrival clock, not from the later time in the time frame.
    EXPECT_EQ(ConnectedText(server, session.Frames(), session.LastArrivalMillis()),
              "connected to 127.0.0.1:8100: 5 frames, last at 21:04:05");
    EXPECT_EQ(ClosedText(server), "127.0.0.1:8100 closed the connection, reconnecting in 5 s");
    EXPECT_EQ(UnreachableText(server, "Connection refused"),
              "cannot reach 127.0.0.1:8100 (Connection refused), retrying in 5 s");
}

}  // namespace
}  // namespace nimbra
