// The archive's duplicate rule, adding copies from several sources, ranges and the summary.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/duplicate_rule.h"
#include "archive/reception_merger.h"
#include "archive/schema.h"
#include "archive/sqlite.h"
#include "archive_support.h"
#include "io/xdg_paths.h"
#include "test_support.h"

namespace nimbra::test {
namespace {

// Beacon copies up to 60,000 ms apart are one reception and 60,001 ms are not; an image with one
// untimed copy is one, two untimed other frames are one, and WOD copies a whole day apart still
// are.
TEST(DuplicateRule, SameReceptionByKindAndTime) {
    struct Case {
        FrameKind kind;
        std::optional<std::int64_t> a, b;
        bool same;
    } cases[] = {
        {FrameKind::Beacon, kDay, kDay, true},
        {FrameKind::Beacon, kDay, kDay + 60'000, true},
        {FrameKind::Beacon, kDay + 60'001, kDay, false},
        {FrameKind::Image, kDay, std::nullopt, true},
        {FrameKind::Other, std::nullopt, std::nullopt, true},
        {FrameKind::Wod, kDay, kDay + 86'400'000, true},
    };
    for (const auto& c : cases) {
        // The kind is traced as its number.
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(SameReception(c.kind, c.a, c.b), c.same);
    }
}

// DataHome takes XDG_DATA_HOME only when it is absolute and falls back to HOME/.local/share when
// it is relative or unset; the default archive lies in a nimbra folder under it.
TEST(XdgPaths, DataHomeAndDefaultArchive) {
    const char* oldData = std::getenv("XDG_DATA_HOME");
    // The old value is copied out because setenv may invalidate the pointer getenv returned.
    const std::string keep = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(DefaultArchivePath(), "/srv/data/nimbra/archive.sqlite");
    setenv("XDG_DATA_HOME", "relative", 1);  // ignored, as the rules say
    EXPECT_EQ(DataHome(), std::string(std::getenv("HOME")) + "/.local/share");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DataHome(), std::string(std::getenv("HOME")) + "/.local/share");
    // Restores the variable as it was, leaving it unset if it had been unset.
    if (oldData) setenv("XDG_DATA_HOME", keep.c_str(), 1);
}

// Copies of one frame from several files become one stored reception listing each source once; it
// keeps the earliest timed copy's time and time source.
TEST(Archive, CopiesFromStationsAreOneReceptionWithEverySource) {
    TempDir dir;
    std::string error;
    // The sub folder does not exist yet, so Open must create it.
    auto a = Archive::Open(dir / "sub/archive.sqlite", error);
    ASSERT_TRUE(a) << error;
    const std::string beacon = FrameOf(38, 1), wod = FrameOf(96, 2), image = FrameOf(138, 3);

    EXPECT_EQ(a->Add(At(beacon, kDay + 30'000), "station-a.csv"), AddOutcome::New);
    EXPECT_EQ(a->Add(At(beacon, kDay, TimeSource::KissTimeFrame), "station-b.kss"),
              AddOutcome::Known);  // earlier: its time is kept
    // An untimed copy joins the existing reception instead of making a new one.
    EXPECT_EQ(a->Add(At(beacon, std::nullopt), "station-c.txt"), AddOutcome::Known);
    EXPECT_EQ(a->Add(At(beacon, kDay + 3'600'000), "station-a.csv"),
              AddOutcome::New);  // a pass later
    EXPECT_EQ(a->Add(At(wod, kDay), "station-a.csv"), AddOutcome::New);
    // A WOD copy a day later is still the same reception.
    EXPECT_EQ(a->Add(At(wod, kDay + 86'400'000), "station-b.kss"), AddOutcome::Known);
    EXPECT_EQ(a->Add(At(image, std::nullopt), "station-a.csv"), AddOutcome::New);
    EXPECT_EQ(a->Add(At(image, kDay), "station-a.csv"), AddOutcome::Known);  // takes the time
    // The same file loaded again adds no copy.
    EXPECT_EQ(a->Add(At(wod, kDay), "station-a.csv"), AddOutcome::Known);
    ASSERT_TRUE(a->Commit()) << a->Error();

    a.reset();  // everything survives the run
    a = Archive::Open(dir / "sub/archive.sqlite", error);
    ASSERT_TRUE(a) << error;
    auto frames = AllFrames(*a);
    // The three receptions at kDay come in the order first added, then the beacon pass an hour
    // later.
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].bytes, beacon);
    EXPECT_EQ(frames[0].timeMs, kDay);
    EXPECT_EQ(frames[0].timeSource, TimeSource::KissTimeFrame);
    EXPECT_EQ(frames[1].bytes, wod);
    EXPECT_EQ(frames[2].bytes, image);
    EXPECT_EQ(frames[2].timeMs, kDay);
    EXPECT_EQ(frames[3].timeMs, kDay + 3'600'000);

    // The first beacon lists a, b and c in that order; the WOD lists two, since the repeated
    // station-a copy added no source.
    auto sources = a->SourcesOf(frames[0].id);
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0].source, "station-a.csv");
    EXPECT_EQ(sources[2].source, "station-c.txt");
    EXPECT_EQ(a->SourcesOf(frames[1].id).size(), 2u);
}

// Reading goes in time order with untimed frames last, ranges include both ends, and a source
// filter keeps only that source's frames.
TEST(Archive, RangesInTimeOrderUntimedLastAndBySource) {
    TempDir dir;
    std::string error;
    auto a = Archive::Open(dir / "a.sqlite", error);
    ASSERT_TRUE(a) << error;
    a->Add(At(FrameOf(38, 10), std::nullopt), "x");
    a->Add(At(FrameOf(38, 11), kDay + 2000), "x");
    a->Add(At(FrameOf(38, 12), std::nullopt), "y");
    a->Add(At(FrameOf(38, 13), kDay + 1000), "y");
    a->Add(At(FrameOf(38, 14), kDay + 3000), "x");

    // Reads a range back as the frames' bytes, for comparing with FrameOf results.
    auto seeds = [&](const ArchiveRange& r) {
        std::vector<std::string> out;
        for (const auto& f : AllFrames(*a, r))
            out.push_back(f.bytes);
        return out;
    };
    // The full read gives 13, 11, 14 by time, then the untimed 10 and 12 in the order added; a
    // start of kDay + 2000 with no end keeps 11 and 14; source x keeps 11, 14 and its untimed 10.
    struct Case {
        ArchiveRange range;
        std::vector<int> expected;
    } cases[] = {
        {{}, {13, 11, 14, 10, 12}},
        {{kDay + 1000, kDay + 2000, {}}, {13, 11}},  // inclusive at both ends
        {{kDay + 2000, std::nullopt, {}}, {11, 14}},
        {{std::nullopt, std::nullopt, {"x"}}, {11, 14, 10}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected;
        for (int seed : c.expected)
            expected.push_back(FrameOf(38, seed));
        EXPECT_EQ(seeds(c.range), expected);
    }

    auto info = a->Info();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->framesByKind[static_cast<int>(FrameKind::Beacon)], 5);
    // The first and last times count only timed frames, so the two untimed ones do not affect
    // them.
    EXPECT_EQ(info->firstMs, kDay + 1000);
    EXPECT_EQ(info->lastMs, kDay + 3000);
    ASSERT_EQ(info->sources.size(), 2u);
    // Source x comes first and holds three of the five frames.
    EXPECT_EQ(info->sources[0].source, "x");
    EXPECT_EQ(info->sources[0].frames, 3);
}

// The rule holds across minute boundaries, against a time an earlier copy brought, and for a
// frame heard again and again over days (an identification beacon, say).
TEST(Archive, SameBytesHeardOftenAreMatchedToTheirOwnReception) {
    TempDir dir;
    std::string error;
    auto a = Archive::Open(dir / "a.sqlite", error);
    ASSERT_TRUE(a) << error;
    const std::string id = FrameOf(20, 7);
    constexpr int kTimes = 3000;
    for (int i = 0; i < kTimes; ++i)  // every two minutes
        ASSERT_EQ(a->Add(At(id, kDay + i * 120'000 + 59'999), "a"), AddOutcome::New);
    // This time is exactly 60,000 ms after reception 1500 (1500 * 120000 + 59999) and exactly
    // 60,000 ms before reception 1501; with the distance tied it joins 1500, as sources(1500)
    // checks below.
    EXPECT_EQ(a->Add(At(id, kDay + 1500 * 120'000 + 119'999), "b"), AddOutcome::Known);
    EXPECT_EQ(a->Add(At(id, std::nullopt), "c"), AddOutcome::Known);  // joins the first
    // An earlier copy moves a reception's time; a copy near the new time is one with it.
    const std::string beacon = FrameOf(38, 8);
    // Each later copy is 50,000 then 55,000 ms earlier than the one before; the last is 105,000 ms
    // from the first copy but still joins, because the second copy has already moved the reception
    // to kDay - 150,000.
    EXPECT_EQ(a->Add(At(beacon, kDay - 100'000), "a"), AddOutcome::New);
    EXPECT_EQ(a->Add(At(beacon, kDay - 150'000), "b"), AddOutcome::Known);
    EXPECT_EQ(a->Add(At(beacon, kDay - 205'000), "c"), AddOutcome::Known);
    ASSERT_TRUE(a->Commit());

    auto frames = AllFrames(*a);
    // 3000 identification receptions plus the one beacon.
    ASSERT_EQ(frames.size(), std::size_t{kTimes} + 1);
    // The beacon's final time, kDay - 205,000, is the earliest in the archive, so it is listed
    // first.
    EXPECT_EQ(frames[0].bytes, beacon);
    EXPECT_EQ(frames[0].timeMs, kDay - 205'000);
    EXPECT_EQ(a->SourcesOf(frames[0].id).size(), 3u);
    // With the beacon removed, index n is the nth identification reception.
    frames.erase(frames.begin());
    auto sources = [&](int n) {
        std::string out;
        for (const auto& s : a->SourcesOf(frames[static_cast<std::size_t>(n)].id))
            out += s.source + std::to_string(s.copies);
        return out;
    };
    // Source name and copy count per source: the first reception got c's untimed copy, reception
    // 1500 b's tied copy, 1501 nothing more.
    EXPECT_EQ(sources(0), "a1c1");
    EXPECT_EQ(sources(1500), "a1b1");
    EXPECT_EQ(sources(1501), "a1");
}

// A new archive carries the current schema version in user_version and uses SQLite's write-ahead
// log.
TEST(Archive, SchemaIsVersionedAndInWalMode) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(Archive::Open(dir / "a.sqlite", error)) << error;
    sql::Database db(dir / "a.sqlite", SQLITE_OPEN_READONLY);
    EXPECT_EQ(db.QueryInt("PRAGMA user_version"), archive_schema::kVersion);
    sql::Statement mode(db, "PRAGMA journal_mode");
    ASSERT_TRUE(mode.Step());
    EXPECT_EQ(mode.Text(0), "wal");
}

// An archive of the first version (a row per reception, a row per further copy) is brought up
// to date when it is first opened for writing, and holds the same receptions afterwards.
TEST(Archive, FirstVersionArchiveIsBroughtUpToDate) {
    TempDir dir;
    const std::string path = dir / "old.sqlite";
    const std::string beacon = FrameOf(38, 1), wod = FrameOf(96, 2), other = FrameOf(5, 3);
    {
        // Builds a version-1 file by hand: one frames row per reception, one copies row per
        // further copy with -1 for no time, and a view merging both.
        sql::Database db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db.Exec(R"sql(
            CREATE TABLE sources(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
            CREATE TABLE frames(id INTEGER PRIMARY KEY, hash INTEGER NOT NULL, time_ms INTEGER,
              time_source INTEGER NOT NULL, kind INTEGER NOT NULL, source_id INTEGER NOT NULL,
              bytes BLOB NOT NULL);
            CREATE INDEX frames_by_hash ON frames(hash);
            CREATE INDEX frames_by_time ON frames(time_ms);
            CREATE TABLE copies(frame_id INTEGER NOT NULL, source_id INTEGER NOT NULL,
              time_ms INTEGER NOT NULL, PRIMARY KEY(frame_id, source_id, time_ms)) WITHOUT ROWID;
            CREATE VIEW all_copies(frame_id, source_id, time_ms) AS
              SELECT id, source_id, coalesce(time_ms, -1) FROM frames
              UNION ALL SELECT frame_id, source_id, time_ms FROM copies;
            PRAGMA user_version = 1;
            INSERT INTO sources VALUES(1, '/data/station-a.csv'), (2, '/data/station-b.kss');)sql");
        // The hash column is written as 0 in every row, so the upgrade cannot rely on stored
        // hashes.
        sql::Statement add(db, "INSERT INTO frames VALUES(?1, 0, ?2, ?3, ?4, ?5, ?6)");
        auto row = [&](std::int64_t id, std::optional<std::int64_t> ms, TimeSource ts,
                       FrameKind kind, std::int64_t source, const std::string& bytes) {
            add.Bind(1, id).Bind(2, ms).Bind(3, static_cast<std::int64_t>(ts));
            add.Bind(4, static_cast<std::int64_t>(kind)).Bind(5, source).BindBlob(6, bytes);
            add.Step();
            add.Reset();
        };
        // The beacon was first stored from station b at kDay + 5,000 with a KISS time.
        row(1, kDay + 5'000, TimeSource::KissTimeFrame, FrameKind::Beacon, 2, beacon);
        row(2, kDay, TimeSource::SatnogsLine, FrameKind::Wod, 1, wod);
        row(3, std::nullopt, TimeSource::None, FrameKind::Other, 1, other);
        // The beacon was heard by both stations; station a's copy had no time.
        db.Exec("INSERT INTO copies VALUES(1, 1, 1700000030000), (1, 1, -1)");
    }
    std::string error;
    // Opening for writing performs the upgrade.
    auto a = Archive::Open(path, error);
    ASSERT_TRUE(a) << error;
    const auto frames = AllFrames(*a);
    // In time order: the WOD at kDay, the beacon at kDay + 5,000, the untimed frame last.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].bytes, wod);
    EXPECT_EQ(frames[1].bytes, beacon);
    EXPECT_EQ(frames[1].timeMs, kDay + 5'000);
    EXPECT_EQ(frames[1].timeSource, TimeSource::KissTimeFrame);
    EXPECT_EQ(frames[2].bytes, other);
    EXPECT_FALSE(frames[2].timeMs);
    const auto sources = a->SourcesOf(frames[1].id);
    ASSERT_EQ(sources.size(), 2u);
    // Station a holds two beacon copies, one at kDay + 30,000 and one untimed; station b holds the
    // first.
    EXPECT_EQ(sources[0].source, "/data/station-a.csv");
    EXPECT_EQ(sources[0].copies, 2);
    EXPECT_EQ(sources[1].copies, 1);
    // Adding goes on with the same duplicate rule.
    EXPECT_EQ(a->Add(At(beacon, kDay + 20'000), "/data/station-c.csv"), AddOutcome::Known);
    // 195,000 ms away is a new reception.
    EXPECT_EQ(a->Add(At(beacon, kDay + 200'000), "/data/station-c.csv"), AddOutcome::New);
    a.reset();

    sql::Database db(path, SQLITE_OPEN_READONLY);
    EXPECT_EQ(db.QueryInt("PRAGMA user_version"), archive_schema::kVersion);
    // After the upgrade the first version's frames table is gone.
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM sqlite_master WHERE name = 'frames'"), 0);
}

// The receptions and copies an archive of these frames holds, read whole.
std::string Contents(Archive& a) {
    // One line per reception: id, time or -1, time source number, then each source with its copy
    // count, so archives with the same receptions give the same text.
    std::string out;
    for (const auto& f : AllFrames(a)) {
        out += std::to_string(f.id) + " " + std::to_string(f.timeMs.value_or(-1)) + " " +
               std::to_string(static_cast<int>(f.timeSource)) + ":";
        for (const auto& s : a.SourcesOf(f.id))
            out += " " + s.source + "x" + std::to_string(s.copies);
        out += "\n";
    }
    return out;
}

// Lists every batch_hashes row in id order as id and raw words blob, so two archives' words
// compare as one string.
std::string HashWordsOf(const std::string& path) {
    sql::Database db(path, SQLITE_OPEN_READONLY);
    sql::Statement words(db, "SELECT id, words FROM batch_hashes ORDER BY id");
    std::string out;
    while (words.Step())
        out += std::to_string(words.Int(0)) + ":" + std::string(words.Blob(1)) + ";";
    return out;
}

// An archive of the second version (batches without their hash words) gets the words the
// archive would have written itself, copies' words included.
TEST(Archive, SecondVersionArchiveGetsItsHashWords) {
    TempDir dir;
    const std::string path = dir / "a.sqlite";
    const std::string beacon = FrameOf(38, 1), wod = FrameOf(96, 2);
    {
        std::string error;
        auto a = Archive::Open(path, error);
        ASSERT_TRUE(a) << error;
        for (int i = 0; i < 5000; ++i)  // two batches
            a->Add(At(FrameOf(38, 100 + i), kDay + i * 1000), "station-a.csv");
        // Beacon and WOD then get a copy each from station b, so the words include copies.
        a->Add(At(beacon, kDay), "station-a.csv");
        a->Add(At(wod, kDay), "station-a.csv");
        a->Add(At(beacon, kDay + 10'000), "station-b.csv");
        a->Add(At(wod, std::nullopt), "station-b.csv");
    }
    const std::string words = HashWordsOf(path);
    // A non-empty result shows the current version writes words, which the rebuild must reproduce.
    ASSERT_FALSE(words.empty());
    {
        sql::Database db(path, SQLITE_OPEN_READWRITE);
        // Dropping the words and imports tables and setting version 2 makes the file look like a
        // second-version archive.
        db.Exec("DROP TABLE batch_hashes; DROP TABLE imports; PRAGMA user_version = 2;");
    }
    std::string error;
    // Open rebuilds the words; reset closes it so the read below sees the file as written.
    auto a = Archive::Open(path, error);
    ASSERT_TRUE(a) << error;
    a.reset();
    EXPECT_EQ(HashWordsOf(path), words);
}

// A load that names its frames first builds only their part of the index: it finds the same
// receptions as a load that indexes every stored frame, a frame it did not name included.
TEST(Archive, IndexOfTheLoadsFramesOnlyFindsWhatTheWholeIndexFinds) {
    // Two identical archives take the same load; one is first told, through IndexOnly, the hashes
    // of every load frame but one, and both must give the same outcomes and contents afterwards.
    TempDir dir;
    const std::string whole = dir / "whole.sqlite", part = dir / "part.sqlite";
    const std::string beacon = FrameOf(38, 1), wod = FrameOf(96, 2), image = FrameOf(138, 3),
                      other = FrameOf(5, 4), unnamed = FrameOf(38, 5), fresh = FrameOf(96, 6);
    {
        std::string error;
        auto a = Archive::Open(whole, error);
        ASSERT_TRUE(a) << error;
        // Lengths cycle through 38, 96 and 154 bytes with seeds from 1000, so none of these frames
        // equals a frame of the load.
        for (int i = 0; i < 6000; ++i)  // batches holding nothing the load brings
            a->Add(At(FrameOf(38 + i % 3 * 58, 1000 + i), kDay + i * 500), "old.kss");
        a->Add(At(beacon, kDay + 30'000), "station-a.csv");
        a->Add(At(beacon, kDay + 3'600'000), "station-a.csv");  // a pass later
        a->Add(At(wod, kDay), "station-a.csv");
        a->Add(At(image, std::nullopt), "station-a.csv");
        a->Add(At(other, kDay), "station-a.csv");
        a->Add(At(unnamed, kDay), "station-a.csv");
        a->Add(At(beacon, kDay + 40'000), "station-b.csv");  // a copy, in a later batch
    }
    // part starts as a byte copy of whole, so any difference comes from the indexing.
    std::filesystem::copy_file(whole, part);
    const std::vector<ReceivedFrame> load = {
        At(beacon, kDay, TimeSource::KissTimeFrame),  // moves the first reception's time
        At(beacon, kDay + 40'000),                    // station-b's copy again
        At(beacon, kDay + 3'650'000),
        At(beacon, kDay + 7'200'000),  // a third pass
        At(wod, kDay + 86'400'000),
        At(image, kDay),
        At(other, std::nullopt),
        At(fresh, kDay),  // new
        At(unnamed, kDay + 10'000),
    };
    auto addAll = [&](const std::string& path, bool named) {
        std::string error;
        auto a = Archive::Open(path, error);
        EXPECT_TRUE(a) << error;
        if (named) {
            std::vector<std::int64_t> hashes;
            for (const auto& f : load)
                if (f.bytes != unnamed) hashes.push_back(FrameHash(f.bytes));
            a->IndexOnly(hashes);
        }
        std::string outcomes;
        for (const auto& f : load)
            outcomes += std::to_string(static_cast<int>(a->Add(
                f, f.timeSource == TimeSource::KissTimeFrame ? "station-c.kss" : "station-b.csv")));
        EXPECT_TRUE(a->Commit()) << a->Error();
        // Outcome numbers and then the whole contents, so one comparison covers both.
        return outcomes + "\n" + Contents(*a);
    };
    EXPECT_EQ(addAll(part, true), addAll(whole, false));
}

// Copies that agree within the coarser time's resolution keep the finer time and its source;
// others the earlier time.
struct TimeCase {
    const char* name;
    std::int64_t firstMs;
    TimeSource first;
    std::int64_t secondMs;
    TimeSource second;
    // The time and source the reception must end up with after both copies.
    std::int64_t keptMs;
    TimeSource kept;
};
// The first two cases keep the KISS millisecond time whichever copy comes first; in the other
// three the kept time is also the earlier one.
const TimeCase kTimeCases[] = {
    {"SatNOGS second, then KISS ms in it", kDay, TimeSource::SatnogsLine, kDay + 347,
     TimeSource::KissTimeFrame, kDay + 347, TimeSource::KissTimeFrame},
    {"KISS ms, then SatNOGS second", kDay + 347, TimeSource::KissTimeFrame, kDay,
     TimeSource::SatnogsLine, kDay + 347, TimeSource::KissTimeFrame},
    {"text second, then arrival ms just before", kDay, TimeSource::TextTimeLine, kDay - 100,
     TimeSource::LiveArrival, kDay - 100, TimeSource::LiveArrival},
    {"apart by more than a second: the earlier", kDay + 2500, TimeSource::KissTimeFrame, kDay,
     TimeSource::SatnogsLine, kDay, TimeSource::SatnogsLine},
    {"both in ms: the earlier", kDay + 300, TimeSource::KissTimeFrame, kDay + 100,
     TimeSource::LiveArrival, kDay + 100, TimeSource::LiveArrival},
};

// Each case is checked three ways: the open archive, the archive reopened from its stored entries,
// and ReceptionMerger alone.
TEST(Archive, TheFinerTimeIsKeptWhenCopiesAgree) {
    TempDir dir;
    for (const TimeCase& c : kTimeCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (std::string(c.name) + ".sqlite");
        std::string error;
        auto a = Archive::Open(path, error);
        ASSERT_TRUE(a) << error;
        const std::string beacon = FrameOf(38, 7);
        // The two copies come from different sources, one and two.
        a->Add(At(beacon, c.firstMs, c.first), "one");
        a->Add(At(beacon, c.secondMs, c.second), "two");
        auto frames = AllFrames(*a);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].timeMs, c.keptMs);
        EXPECT_EQ(frames[0].timeSource, c.kept);
        a.reset();  // the same from the stored entries
        a = Archive::Open(path, error);
        frames = AllFrames(*a);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].timeMs, c.keptMs);

        // ReceptionMerger, given the same copies without any archive, must keep the same time and
        // source.
        ReceptionMerger merger;
        merger.Add(At(beacon, c.firstMs, c.first), "one");
        merger.Add(At(beacon, c.secondMs, c.second), "two");
        ASSERT_EQ(merger.Receptions().size(), 1u);
        EXPECT_EQ(merger.Receptions()[0].timeMs, c.keptMs);
        EXPECT_EQ(merger.Receptions()[0].timeSource, c.kept);
    }
}

TEST(Archive, ManyCopiesOfOneReceptionEachCostTheSame) {
    // One WOD frame heard 100,000 times, a minute apart, then the same again: each copy is
    // found among the others through the copies' set, not by walking them.
    TempDir dir;
    std::string error;
    auto a = Archive::Open(dir / "a.sqlite", error);
    ASSERT_TRUE(a) << error;
    const std::string wod = FrameOf(96, 5);
    constexpr int kCopies = 100'000;
    for (int round = 0; round < 2; ++round) {
        // AddCounts tallies each outcome, so a round's new and known counts are checked at once.
        AddCounts counts;
        for (int i = 0; i < kCopies; ++i)
            counts.Count(a->Add(At(wod, kDay + std::int64_t{i} * 61'000), "wod.kss"));
        ASSERT_TRUE(a->Commit()) << a->Error();
        EXPECT_EQ(counts.newFrames, round == 0 ? 1 : 0);
        // Round one stores 1 new and 99,999 known; round two repeats the same times and finds all
        // 100,000 known.
        EXPECT_EQ(counts.knownFrames, round == 0 ? kCopies - 1 : kCopies);
    }
    a.reset();
    a = Archive::Open(dir / "a.sqlite", error);
    ASSERT_TRUE(a) << error;
    // A copy already stored, same source and time, after reopening: known and not counted again.
    EXPECT_EQ(a->Add(At(wod, kDay + 61'000), "wod.kss"), AddOutcome::Known);
    // A new source for the same reception; the summary then lists other.kss before wod.kss.
    EXPECT_EQ(a->Add(At(wod, kDay + 1), "other.kss"), AddOutcome::Known);
    ASSERT_TRUE(a->Commit());
    const auto info = a->Info();
    ASSERT_TRUE(info);
    ASSERT_EQ(info->sources.size(), 2u);
    EXPECT_EQ(info->sources[1].source, "wod.kss");
    EXPECT_EQ(info->sources[1].copies, kCopies);  // no copy twice
    EXPECT_EQ(AllFrames(*a).size(), 1u);
}

}  // namespace
}  // namespace nimbra::test
