// Pictures assembled from real JPEGs cut into chunks, through loss, resends and copies from
// several stations: what each picture holds, its summary, and its bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/picture_assembler.h"
#include "test_jpeg.h"

namespace nimbra {
namespace {

struct Sent {
    int picture;  // index into the scenario's JPEGs
    int chunk;
};

// Picture `p`'s chunks, in order, leaving out `lost`.
std::vector<Sent> Pass(int p, int count, std::vector<int> lost = {}) {
    std::vector<Sent> out;
    for (int c = 0; c < count; ++c)
        if (std::find(lost.begin(), lost.end(), c) == lost.end()) out.push_back({p, c});
    return out;
}

std::vector<Sent> Join(std::initializer_list<std::vector<Sent>> parts) {
    std::vector<Sent> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

class PictureScenarios : public testing::Test {
  protected:
    void SetUp() override {
        for (int seed = 1; seed <= 2; ++seed) {
            jpegs.push_back(test::MakeJpeg(seed));
            chunks.push_back(test::CutIntoChunks(jpegs.back()));
        }
        ASSERT_GE(N(0), 12);
        ASSERT_GE(N(1), 12);
    }
    int N(int p) const { return static_cast<int>(chunks[static_cast<std::size_t>(p)].size()); }

    // Every station receives chunk c of picture p at the same time: 100 s per picture, 1 s
    // per chunk.
    PictureAssembler Run(const std::vector<Sent>& frames, bool timed = true) const {
        PictureAssembler a;
        for (const Sent& f : frames)
            a.AddChunk(
                f.chunk,
                chunks[static_cast<std::size_t>(f.picture)][static_cast<std::size_t>(f.chunk)],
                timed ? test::TimeAt(f.picture * 100 + f.chunk) : std::string());
        return a;
    }

    std::vector<std::string> jpegs;
    std::vector<std::vector<std::string>> chunks;
};

TEST_F(PictureScenarios, LossResendsAndCopies) {
    const int a = N(0), b = N(1);
    const std::string all = std::to_string(a) + " of " + std::to_string(a) + " chunks";
    const std::string allB = std::to_string(b) + " of " + std::to_string(b) + " chunks";
    struct Scenario {
        const char* name;
        std::vector<Sent> frames;
        std::vector<std::string> summaries;
        std::vector<bool> sameAsSource;  // per picture: byte-identical to its JPEG
    };
    const Scenario scenarios[] = {
        {"whole picture", Pass(0, a), {all + ", complete"}, {true}},
        {"lost chunks",
         Pass(0, a, {3, 4, 5, 9}),
         {std::to_string(a - 4) + " of " + std::to_string(a) + " chunks, missing 3-5, 9"},
         {false}},
        {"lost last chunk",
         Pass(0, a, {a - 1}),
         {std::to_string(a - 1) + " of " + std::to_string(a - 1) + " chunks, end not received"},
         {false}},
        {"lost chunk 0 of the next picture",
         Join({Pass(0, a), Pass(1, b, {0})}),
         {all + ", complete",
          std::to_string(b - 1) + " of " + std::to_string(b) + " chunks, missing 0"},
         {true, false}},
        {"resend after a higher chunk",
         Join({Pass(0, a, {2}), {{0, 2}, {0, 1}}, Pass(1, b)}),
         {all + ", complete", allB + ", complete"},
         {true, true}},
        {"copies change nothing", Join({Pass(0, a), Pass(0, a)}), {all + ", complete"}, {true}},
        // Three stations each lose part of both pictures; loaded one after another.
        {"three stations merged",
         Join({Pass(0, a, {1, 2, 3, a - 1}), Pass(1, b, {7, 8}),     //
               Pass(0, a, {0, 5, 6, 7}), Pass(1, b, {1, 2, b - 1}),  //
               Pass(0, a, {1, 2, 6}), Pass(1, b, {0, 8})}),
         {all + ", complete", allB + ", complete"},
         {true, true}},
        {"stations interleaved",
         [&] {
             std::vector<Sent> out;
             for (int c = 0; c < a; ++c) {
                 if (c % 3 != 0) out.push_back({0, c});
                 if (c % 3 != 1) out.push_back({0, c});
             }
             return out;
         }(),
         {all + ", complete"},
         {true}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        const PictureAssembler assembler = Run(s.frames);
        const auto& pictures = assembler.Pictures();
        ASSERT_EQ(pictures.size(), s.summaries.size());
        for (std::size_t p = 0; p < pictures.size(); ++p) {
            EXPECT_EQ(pictures[p].Summary(), s.summaries[p]) << "picture " << p;
            EXPECT_EQ(pictures[p].Bytes() == jpegs[p], s.sameAsSource[p]) << "picture " << p;
            EXPECT_EQ(pictures[p].Bytes().substr(0, 128),
                      pictures[p].chunks.count(0) ? chunks[p][0] : std::string(128, '\0'));
        }
    }
}

TEST_F(PictureScenarios, GapsAreZeroFilledAndPicturesSharingTheirFirstChunkStaySeparate) {
    PictureAssembler gaps = Run(Pass(0, N(0), {4}));
    const std::string bytes = gaps.Pictures()[0].Bytes();
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(N(0)) * 128);
    EXPECT_EQ(bytes.substr(4 * 128, 128), std::string(128, '\0'));
    EXPECT_EQ(bytes.substr(5 * 128, 128), chunks[0][5]);

    // Qt's JPEGs of one size share their header (the first chunks), as one camera's do. With
    // reception times or without, the second picture is told apart from a copy of the first.
    ASSERT_EQ(chunks[0][0], chunks[1][0]);
    for (const bool timed : {true, false}) {
        SCOPED_TRACE(timed ? "timed" : "no times");
        const PictureAssembler two = Run(Join({Pass(0, N(0)), Pass(1, N(1))}), timed);
        ASSERT_EQ(two.Pictures().size(), 2u);
        EXPECT_EQ(two.Pictures()[0].Bytes(), jpegs[0]);
        EXPECT_EQ(two.Pictures()[1].Bytes(), jpegs[1]);
        EXPECT_EQ(two.Pictures()[1].TimeText(), timed ? test::TimeAt(100) : "unknown time");
    }
}

TEST_F(PictureScenarios, APictureIsDatedByItsOwnFirstChunk) {
    // The first picture's chunk 3 is sent again at its end; the second picture follows within
    // the minute, its first chunks alike the first's (one header), so they come in as copies
    // after that resend.
    ASSERT_EQ(chunks[0][0], chunks[1][0]);
    const int second = N(0) + 15;
    PictureAssembler a;
    for (int c = 0; c < N(0); ++c)
        a.AddChunk(c, chunks[0][static_cast<std::size_t>(c)], test::TimeAt(c));
    a.AddChunk(3, chunks[0][3], test::TimeAt(N(0) + 5));
    for (int c = 0; c < N(1); ++c)
        a.AddChunk(c, chunks[1][static_cast<std::size_t>(c)], test::TimeAt(second + c));
    ASSERT_EQ(a.Pictures().size(), 2u);
    EXPECT_EQ(a.Pictures()[1].TimeText(), test::TimeAt(second));
    EXPECT_EQ(a.Pictures()[1].Bytes(), jpegs[1]);
    EXPECT_EQ(a.Pictures()[0].Bytes(), jpegs[0]);
}

TEST_F(PictureScenarios, BadChunks) {
    // Numbers above 1024 are counted, not placed.
    std::vector<Sent> frames = Pass(0, N(0));
    PictureAssembler a = Run(frames);
    a.AddChunk(1025, chunks[0][1], test::TimeAt(100));
    a.AddChunk(65535, chunks[0][1], test::TimeAt(101));
    EXPECT_EQ(a.Pictures()[0].outOfRange, 2);
    EXPECT_TRUE(a.Pictures()[0].Complete());

    PictureAssembler stray;
    stray.AddChunk(2000, chunks[0][1], "");
    EXPECT_EQ(stray.StrayChunks(), 1);
    EXPECT_TRUE(stray.Pictures().empty());

    // Switched off, an assembler keeps nothing at all.
    PictureAssembler off;
    off.SetEnabled(false);
    off.AddChunk(0, chunks[0][0], test::TimeAt(100));
    off.AddChunk(2000, chunks[0][1], "");
    EXPECT_TRUE(off.Pictures().empty());
    EXPECT_EQ(off.StrayChunks(), 0);

    // A chunk 0 without the start marker is kept, and the picture is never complete.
    chunks[0][0][0] = 'X';
    const PictureAssembler noStart = Run(Pass(0, N(0)));
    const Picture& p = noStart.Pictures()[0];
    EXPECT_EQ(p.chunks.at(0), chunks[0][0]);
    EXPECT_FALSE(p.Complete());
    EXPECT_EQ(p.Summary(),
              std::to_string(N(0)) + " of " + std::to_string(N(0)) + " chunks, no start marker");
}

TEST(PictureText, NumberRangesAndTimes) {
    EXPECT_EQ(NumberRanges({}), "");
    EXPECT_EQ(NumberRanges({17, 18, 19}), "17-19");
    EXPECT_EQ(NumberRanges({0, 2, 3, 5, 9, 10, 11}), "0, 2-3, 5, 9-11");
    EXPECT_TRUE(ParseReceptionTime("2024-02-29 23:59:59"));
    for (const char* bad : {"", "2023-02-29 00:00:00", "2026-12-12 24:00:00", "2026-12-12T21:04:05",
                            "2026-12-12 21:04:05Z", "2026-13-01 00:00:00"})
        EXPECT_FALSE(ParseReceptionTime(bad)) << bad;
    EXPECT_EQ(ParseReceptionTime("1970-01-02 00:00:01")->seconds, 86401);
    EXPECT_EQ(FileNameTime(*ParseReceptionTime("2026-12-12 21:04:05")), "20261212_210405");
}

}  // namespace
}  // namespace nimbra
