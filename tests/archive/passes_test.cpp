// Passes: receptions cut at gaps longer than the pass gap, counted per kind and source, newest
// first; and nimbra-cli --passes listing them as a table and as JSON.
#include "archive/passes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "archive_support.h"
#include "test_support.h"

namespace nimbra::test {
namespace {

// One minute in milliseconds, the unit of every reception time here.
constexpr std::int64_t kMinute = 60'000;

// Each pair gives minutes after kDay and indices into `sources`, where 0 is a.kss and 1 is b.csv.
// The indices are appended flat to copySources, and each reception keeps the offset where its own
// indices start. For example, {{0,{0,1,1}},{1,{1}}} gives offsets 0 and 3 and copySources
// {0,1,1,1}. Every reception starts as a Beacon.
TimedReceptions Timed(
    std::initializer_list<std::pair<std::int64_t, std::vector<std::uint32_t>>> receptions) {
    TimedReceptions t;
    t.sources = {"a.kss", "b.csv"};
    for (const auto& [minutes, sources] : receptions) {
        t.receptions.push_back({kDay + minutes * kMinute, FrameKind::Beacon,
                                static_cast<std::uint32_t>(t.copySources.size())});
        t.copySources.insert(t.copySources.end(), sources.begin(), sources.end());
    }
    return t;
}

// The "in any order" case joins 0 and 3 but cuts 3 from 300. So the default gap must be at least 3
// minutes and under 297.
TEST(Passes, AreCutAtGapsLongerThanThePassGapNewestFirst) {
    struct Case {
        const char* name;
        TimedReceptions timed;
        std::int64_t gapMs;
        std::vector<std::pair<std::int64_t, std::int64_t>> passes;  // first, last minute
    };
    const Case cases[] = {
        {"none", Timed({}), kDefaultPassGapMs, {}},
        {"one reception", Timed({{5, {0}}}), kDefaultPassGapMs, {{5, 5}}},
        {"a gap of exactly the pass gap joins",
         Timed({{0, {0}}, {10, {0}}}),
         10 * kMinute,
         {{0, 10}}},
        {"a longer gap cuts", Timed({{0, {0}}, {11, {0}}}), 10 * kMinute, {{11, 11}, {0, 0}}},
        {"in any order",
         Timed({{300, {0}}, {0, {0}}, {302, {1}}, {3, {0}}}),
         kDefaultPassGapMs,
         {{300, 302}, {0, 3}}},
        {"a shorter gap", Timed({{0, {0}}, {3, {0}}}), 2 * kMinute, {{3, 3}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Input order is free, and passes come back newest first, as the expected lists show.
        const auto passes = CutIntoPasses(c.timed, c.gapMs);
        ASSERT_EQ(passes.size(), c.passes.size());
        for (std::size_t i = 0; i < passes.size(); ++i) {
            EXPECT_EQ(passes[i].firstMs, kDay + c.passes[i].first * kMinute);
            EXPECT_EQ(passes[i].lastMs, kDay + c.passes[i].second * kMinute);
        }
    }
}

TEST(Passes, CountFramesPerKindAndReceptionsAndCopiesPerSource) {
    TimedReceptions t = Timed({{0, {0, 1, 1}}, {1, {1}}, {2, {0}}});
    t.receptions[1].kind = FrameKind::Wod;
    t.receptions[2].kind = FrameKind::Image;
    const auto passes = CutIntoPasses(t, kDefaultPassGapMs);
    ASSERT_EQ(passes.size(), 1u);
    const Pass& p = passes[0];
    EXPECT_EQ(p.framesByKind[0], 1);
    EXPECT_EQ(p.framesByKind[1], 1);
    EXPECT_EQ(p.framesByKind[2], 1);
    EXPECT_EQ(p.Frames(), 3);
    ASSERT_EQ(p.sources.size(), 2u);
    EXPECT_EQ(p.sources[0].source, "a.kss");
    EXPECT_EQ(p.sources[0].frames, 2);
    EXPECT_EQ(p.sources[0].copies, 2);
    EXPECT_EQ(p.sources[1].source, "b.csv");
    EXPECT_EQ(p.sources[1].frames, 2);
    EXPECT_EQ(p.sources[1].copies, 3);
}

// Two passes of an archive, an hour apart, and a frame without a time, which is in none.
class ArchivePasses : public ::testing::Test {
  protected:
    // Three a.kss frames a minute apart from kDay form the first pass. An hour later comes a
    // 96-byte frame. The untimed frame falls in no pass.
    void SetUp() override {
        std::string error;
        auto a = Archive::Open(dir_ / "db.sqlite", error);
        ASSERT_TRUE(a) << error;
        for (int i = 0; i < 3; ++i)
            a->Add(At(FrameOf(38, i), kDay + i * kMinute), "a.kss");
        // The same bytes as frame 0 from another source are stored as one frame with a second
        // source. That frame's pass keeps 3 frames and gains b.csv with 1 frame.
        a->Add(At(FrameOf(38, 0), kDay + 500), "b.csv");  // a copy of the first
        a->Add(At(FrameOf(96, 10), kDay + 60 * kMinute), "b.csv");
        a->Add(At(FrameOf(38, 20), std::nullopt), "b.csv");
        ASSERT_TRUE(a->Commit()) << a->Error();
    }
    TempDir dir_;
};

TEST_F(ArchivePasses, AreListedFromTheArchiveWithinARange) {
    std::string error;
    auto a = Archive::Open(dir_ / "db.sqlite", error);
    ASSERT_TRUE(a) << error;
    // An empty range lists every timed frame, giving two passes.
    auto passes = ListPasses(*a, {});
    ASSERT_TRUE(passes);
    ASSERT_EQ(passes->size(), 2u);
    EXPECT_EQ((*passes)[0].firstMs, kDay + 60 * kMinute);
    EXPECT_EQ((*passes)[0].framesByKind[1], 1);
    EXPECT_EQ((*passes)[1].firstMs, kDay);
    EXPECT_EQ((*passes)[1].lastMs, kDay + 2 * kMinute);
    EXPECT_EQ((*passes)[1].framesByKind[0], 3);
    ASSERT_EQ((*passes)[1].sources.size(), 2u);
    EXPECT_EQ((*passes)[1].sources[1].frames, 1);  // b.csv's copy

    ArchiveRange early;
    // Ending the range half an hour after kDay leaves only the first pass.
    early.toMs = kDay + 30 * kMinute;
    passes = ListPasses(*a, early);
    ASSERT_TRUE(passes);
    ASSERT_EQ(passes->size(), 1u);
    EXPECT_EQ((*passes)[0].firstMs, kDay);
    // A pass's range loads exactly its frames; spans load several passes and nothing between.
    EXPECT_EQ(AllFrames(*a, (*passes)[0].Range()).size(), 3u);
    ArchiveRange two;
    // Each span is a single instant, so only the frames at exactly kDay and kDay plus an hour
    // load, not those a minute or two after kDay.
    two.spans = {{kDay, kDay}, {kDay + 60 * kMinute, kDay + 60 * kMinute}};
    const auto frames = AllFrames(*a, two);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].timeMs, kDay);
    EXPECT_EQ(frames[1].timeMs, kDay + 60 * kMinute);
}

TEST_F(ArchivePasses, TheCommandLineListsThemAsATableAndAsJson) {
    TempDir out;
    // The command runs inside the archive's directory and sends stdout and stderr to files. A
    // non-zero exit fails the test, with stderr shown.
    auto run = [&](const std::string& args) {
        const std::string command = "cd '" + dir_.path() + "' && '" NIMBRA_CLI "' " + args + " >'" +
                                    (out / "out") + "' 2>'" + (out / "err") + "'";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(out / "err");
        return ReadFile(out / "out");
    };
    // The number after each source in the table is its frame count in that pass, matching the
    // sources checked above.
    EXPECT_EQ(
        run("--archive db.sqlite --passes"),
        "start                end                    beacon     wod   image   other  sources\n"
        "2023-11-14 23:13:20  2023-11-14 23:13:20         0       1       0       0  b.csv (1)\n"
        "2023-11-14 22:13:20  2023-11-14 22:15:20         3       0       0       0  a.kss (3), "
        "b.csv (1)\n");
    // --from and --to cover only the first pass, so the JSON lists one pass.
    const auto j =
        nlohmann::json::parse(run("--archive db.sqlite --passes --json --from "
                                  "'2023-11-14 22:00:00' --to '2023-11-14 22:30:00'"));
    ASSERT_EQ(j["passes"].size(), 1u);
    EXPECT_EQ(j["passes"][0]["start"], "2023-11-14 22:13:20");
    EXPECT_EQ(j["passes"][0]["end"], "2023-11-14 22:15:20");
    EXPECT_EQ(j["passes"][0]["frames"]["beacon"], 3);
    EXPECT_EQ(j["passes"][0]["sources"][1]["source"], "b.csv");
    EXPECT_EQ(j["passes"][0]["sources"][1]["copies"], 1);
    // A pass gap of 90 joins the two passes, 58 minutes apart, into one.
    EXPECT_EQ(
        nlohmann::json::parse(run("--archive db.sqlite --passes --json --pass-gap 90"))["passes"]
            .size(),
        1u);
}

}  // namespace
}  // namespace nimbra::test
