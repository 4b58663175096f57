// The picture files: names from the reception time, never over another picture, rewritten as
// chunks arrive, no storm of files, and one clear error when the folder cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "output/export_test_support.h"
#include "pictures/picture_assembler.h"
#include "test_jpeg.h"
#include "test_support.h"

namespace nimbra {
namespace {

std::string Chunk(char fill, bool start = false) {
    std::string chunk(128, fill);
    if (start) chunk.replace(0, 2, "\xFF\xD8");
    return chunk;
}

// The folder already holds an _2 file, and the expected names show the pattern: the time text
// 2026-12-12 21:04:05 becomes 20261212_210405, the first picture of that second has no suffix, and
// the next skips the taken _2 to get _3. A picture whose chunks carry an empty or unparsable time
// gets a nimbra_unknown_N name.
TEST(PictureFiles, NamesFromTheReceptionTimeNeverReused) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "NIMBRA");
    test::WriteFile(dir / "NIMBRA/nimbra_20261212_210405_2.jpg", "an earlier run's");
    PictureAssembler a;
    a.SetFolder(dir / "NIMBRA");
    const std::string time = "2026-12-12 21:04:05";
    a.AddChunk(0, Chunk('a', true), time);
    a.AddChunk(1, Chunk('b'), time);
    a.AddChunk(0, Chunk('c', true), time);  // a second picture in the same second
    a.AddChunk(1, Chunk('d'), time);
    a.AddChunk(0, Chunk('e', true), "");  // no time known
    a.AddChunk(1, Chunk('f'), "garbage");
    ASSERT_TRUE(a.Flush());
    std::vector<std::string> names;
    for (const Picture& p : a.Pictures())
        names.push_back(p.fileName);
    EXPECT_EQ(names,
              (std::vector<std::string>{"nimbra_20261212_210405.jpg",
                                        "nimbra_20261212_210405_3.jpg", "nimbra_unknown_1.jpg"}));
    EXPECT_EQ(test::ReadFile(dir / "NIMBRA/nimbra_20261212_210405_3.jpg"),
              Chunk('c', true) + Chunk('d'));
    // The earlier run's file still holds its text, so a name in use is never written over.
    EXPECT_EQ(test::ReadFile(dir / "NIMBRA/nimbra_20261212_210405_2.jpg"), "an earlier run's");

    // A later run meets the files of this one and takes other names.
    PictureAssembler later;
    // The base name, _2 and _3 now exist, so the new picture goes on to _4, and unknown_1 being
    // taken gives unknown_2.
    later.SetFolder(dir / "NIMBRA");
    later.AddChunk(0, Chunk('g', true), time);
    later.AddChunk(1, Chunk('h'), time);
    later.AddChunk(0, Chunk('i', true), "");
    ASSERT_TRUE(later.Flush());
    EXPECT_EQ(later.Pictures()[0].fileName, "nimbra_20261212_210405_4.jpg");
    EXPECT_EQ(later.Pictures()[1].fileName, "nimbra_unknown_2.jpg");
    EXPECT_EQ(test::ReadFile(dir / "NIMBRA/nimbra_20261212_210405.jpg"),
              Chunk('a', true) + Chunk('b'));
}

// Chunk n sits at byte n*128 of the file, so chunks 1 and 2, not yet received, are written as zero
// bytes. The name stays the one from chunk 0's time (21:04:05) although later chunks bring later
// times.
TEST(PictureFiles, RewrittenAsChunksArrive) {
    test::TempDir dir;
    PictureAssembler a;
    a.SetFolder(dir.path());
    const std::string path = dir / "nimbra_20261212_210405.jpg";
    a.AddChunk(0, Chunk('a', true), "2026-12-12 21:04:05");
    a.AddChunk(3, Chunk('d'), "2026-12-12 21:04:08");
    ASSERT_TRUE(a.Flush());
    EXPECT_EQ(test::ReadFile(path), Chunk('a', true) + Chunk('\0') + Chunk('\0') + Chunk('d'));
    a.AddChunk(1, Chunk('b'), "2026-12-12 21:04:09");
    ASSERT_TRUE(a.Flush());
    EXPECT_EQ(test::ReadFile(path), Chunk('a', true) + Chunk('b') + Chunk('\0') + Chunk('d'));
    // Leaving a picture for the next writes it at once.
    a.AddChunk(2, Chunk('c'), "2026-12-12 21:04:10");
    // A new chunk 0 starts the next picture and writes the current one without a Flush, which is
    // why chunk 2 is already in the file on the next line.
    a.AddChunk(0, Chunk('x', true), "2026-12-12 21:05:00");
    EXPECT_EQ(test::ReadFile(path), Chunk('a', true) + Chunk('b') + Chunk('c') + Chunk('d'));
}

// Chunk 0 arrives 3000 times, five per second (n / 5 seconds), with a flush every 100 chunks. In
// one pass the chunks are identical. In the other, bytes 2 to 5 carry the number 1000 + n. Both
// passes must end as one picture and one file in the folder.
TEST(PictureFiles, ARunOfChunkZerosIsOneFile) {
    for (const bool alike : {true, false}) {
        SCOPED_TRACE(alike ? "the same chunk 0" : "a different chunk 0 each time");
        test::TempDir dir;
        PictureAssembler a;
        a.SetFolder(dir.path());
        for (int n = 0; n < 3000; ++n) {  // ten minutes, one every 0.2 s
            std::string chunk = Chunk('a', true);
            if (!alike) chunk.replace(2, 4, std::to_string(1000 + n));
            a.AddChunk(0, chunk, test::TimeAt(n / 5));
            if (n % 100 == 0) {
                ASSERT_TRUE(a.Flush());
            }
        }
        ASSERT_TRUE(a.Flush());
        EXPECT_EQ(a.Pictures().size(), 1u);
        EXPECT_EQ(test::Listing(dir.path()).size(), 1u);
    }
}

// The folder path runs through a regular file, so it can never be created. Three pictures still
// assemble, Flush reports false, and at least three writes fail. rfind(prefix, 0) == 0 checks that
// the error text begins with the folder path and ": ".
TEST(PictureFiles, AnUnwritableFolderIsOneErrorAndAssemblyGoesOn) {
    test::TempDir dir;
    test::WriteFile(dir / "file", "not a folder");
    PictureAssembler a;
    a.SetFolder(dir / "file/NIMBRA");
    for (int p = 0; p < 3; ++p) {
        a.AddChunk(0, Chunk(static_cast<char>('a' + p), true), test::TimeAt(p * 100));
        a.AddChunk(1, Chunk('z'), test::TimeAt(p * 100 + 1));
    }
    EXPECT_FALSE(a.Flush());
    EXPECT_EQ(a.Pictures().size(), 3u);
    EXPECT_GE(a.FailedWrites(), 3);
    EXPECT_EQ(a.WriteError().rfind(dir / "file/NIMBRA: ", 0), 0u) << a.WriteError();

    // Without a folder nothing is written, and that is no failure.
    PictureAssembler none;
    none.AddChunk(0, Chunk('a', true), "");
    EXPECT_TRUE(none.Flush());
    EXPECT_TRUE(none.WriteError().empty());
}

}  // namespace
}  // namespace nimbra
