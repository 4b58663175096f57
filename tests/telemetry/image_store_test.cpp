// Image chunk assembly: file names, sizes, inherited chunks and failed writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "telemetry/decoder_state.h"
#include "test_support.h"

namespace nimbra {
namespace {

// Sends one 138-byte image frame whose 128 data bytes are all `fill`.
void SendChunk(DecoderState& s, int chunk, char fill) {
    std::string frame(138, '\0');
    frame[4] = static_cast<char>(chunk >> 8);
    frame[5] = static_cast<char>(chunk & 0xFF);
    std::fill(frame.begin() + 6, frame.begin() + 134, fill);
    test::LoadFrame(s, frame);
    DispatchFrame(s, 138);
}

std::string Chunks(std::initializer_list<char> fills) {
    std::string out;
    for (char f : fills)
        out += std::string(128, f);
    return out;
}

class ImageStoreTest : public testing::Test {
  protected:
    void SetUp() override { s.Images.directory = dir.path(); }
    std::string File(int n) { return test::ReadFile(dir / ImageFileNameFor(n)); }
    test::TempDir dir;
    DecoderState s;
};

TEST_F(ImageStoreTest, PicturesAndInheritedChunks) {
    SendChunk(s, 0, 'a');  // writes img_000.jpg from the empty store: one zero chunk
    EXPECT_EQ(File(0), Chunks({'\0'}));
    SendChunk(s, 1, 'b');
    SendChunk(s, 2, 'c');
    SendChunk(s, 0, 'd');
    EXPECT_EQ(File(1), Chunks({'a', 'b', 'c'}));
    EXPECT_EQ(s.Images.LatestNonZeroChunk, 2);

    SendChunk(s, 2, 'e');  // chunk 1 missing: the earlier picture's chunk 1 fills the gap
    SendChunk(s, 0, 'f');
    EXPECT_EQ(File(2), Chunks({'d', 'b', 'e'}));

    SendChunk(s, 1, 'g');  // HighestChunk follows the latest chunk, not the largest
    SendChunk(s, 3, 'h');
    SendChunk(s, 2, 'i');
    EXPECT_TRUE(s.Images.WriteCurrentPicture());
    EXPECT_EQ(File(3), Chunks({'f', 'g', 'i'}));
    EXPECT_EQ(s.ImageFrameCount, 9);
    ASSERT_EQ(s.Images.FilesWritten.size(), 4u);
    EXPECT_EQ(s.Images.FilesWritten[3], dir / "img_003.jpg");
}

TEST_F(ImageStoreTest, MissingChunkNeverReceivedIsZerosAndOverwriteShrinks) {
    for (int c = 0; c <= 9; ++c)
        SendChunk(s, c, static_cast<char>('0' + c));
    SendChunk(s, 0, 'x');  // img_001.jpg: ten chunks
    EXPECT_EQ(File(1).size(), 1280u);
    SendChunk(s, 0, 'y');
    SendChunk(s, 3, 'z');
    s.Images.ImageFileNumber = 1;  // rewrite img_001.jpg, shorter than before
    EXPECT_TRUE(s.Images.WriteCurrentPicture());
    EXPECT_EQ(File(1), Chunks({'y', '1', '2', 'z'}));
}

TEST_F(ImageStoreTest, ChunkNumbersBeyondTheStoreAreCountedOnly) {
    SendChunk(s, 0, 'a');
    SendChunk(s, 2, 'b');
    SendChunk(s, 1025, 'c');
    SendChunk(s, 65535, 'd');
    EXPECT_EQ(s.ImageFrameCount, 4);
    EXPECT_EQ(s.Images.HighestChunk, 2);
    EXPECT_EQ(s.Images.LatestNonZeroChunk, 2);
    SendChunk(s, 1024, 'e');  // the last entry of the store
    EXPECT_TRUE(s.Images.WriteCurrentPicture());
    EXPECT_EQ(File(1).size(), 1025u * 128);
}

TEST_F(ImageStoreTest, NamesGrowPastThreeDigits) {
    EXPECT_EQ(ImageFileNameFor(0), "img_000.jpg");
    EXPECT_EQ(ImageFileNameFor(7), "img_007.jpg");
    EXPECT_EQ(ImageFileNameFor(1000), "img_1000.jpg");
}

TEST_F(ImageStoreTest, NumberingGoesOnAfterTheFilesOfEarlierRuns) {
    struct Case {
        std::vector<std::string> files;
        int next;
    };
    const Case cases[] = {
        {{}, 0},
        {{"img_000.jpg"}, 1},
        {{"img_002.jpg", "img_011.jpg", "img_007.jpg"}, 12},
        {{"img_1000.jpg", "img_999.jpg"}, 1001},
        // Not names this writer makes: they do not count.
        {{"img_07.jpg", "img_0008.jpg", "img_12a.jpg", "img_500.png", "xmg_600.jpg"}, 0},
    };
    for (const Case& c : cases) {
        test::TempDir folder;
        for (const auto& name : c.files)
            test::WriteFile(folder / name, "earlier");
        EXPECT_EQ(NextImageFileNumber(folder.path()), c.next) << testing::PrintToString(c.files);
    }
    EXPECT_EQ(NextImageFileNumber(dir / "missing-folder"), 0);

    // The first picture of this run lands after them; the earlier files keep their bytes.
    test::WriteFile(dir / "img_004.jpg", "earlier");
    s.Images.NumberAfterExistingFiles();
    SendChunk(s, 0, 'a');
    EXPECT_EQ(s.Images.FilesWritten.back(), dir / "img_005.jpg");
    EXPECT_EQ(File(4), "earlier");
}

TEST_F(ImageStoreTest, FailedWriteKeepsTheStoreAndStartsTheNextPicture) {
    s.Images.directory = dir / "missing-folder";
    SendChunk(s, 0, 'a');
    SendChunk(s, 1, 'b');
    SendChunk(s, 0, 'c');  // the write of img_001.jpg fails
    EXPECT_FALSE(s.Images.LastWriteError.empty());
    EXPECT_TRUE(s.Images.FilesWritten.empty());
    EXPECT_EQ(s.Images.ImageFileNumber, 2);

    s.Images.directory = dir.path();
    SendChunk(s, 1, 'd');
    EXPECT_TRUE(s.Images.WriteCurrentPicture());
    EXPECT_TRUE(s.Images.LastWriteError.empty());
    EXPECT_EQ(File(2), Chunks({'c', 'd'}));
}

}  // namespace
}  // namespace nimbra
