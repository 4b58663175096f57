// The archive's tables in each version, and the migration steps from each older version.
#include "archive/schema.h"

#include <stdexcept>
#include <string>
#include <unordered_map>

#include "archive/batch_writer.h"
#include "archive/hash_words.h"

namespace nimbra::archive_schema {
namespace {

// Version 1: one row per reception and one per further copy. Kept to read such archives once.
// frames.hash was a 64-bit FNV-1a; copies without a time stored -1.
const char* const kVersion1 = R"sql(
CREATE TABLE sources(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE);
CREATE TABLE frames(
  id INTEGER PRIMARY KEY,
  hash INTEGER NOT NULL,
  time_ms INTEGER,
  time_source INTEGER NOT NULL,
  kind INTEGER NOT NULL,
  source_id INTEGER NOT NULL,
  bytes BLOB NOT NULL);
CREATE INDEX frames_by_hash ON frames(hash);
CREATE INDEX frames_by_time ON frames(time_ms);
CREATE TABLE copies(
  frame_id INTEGER NOT NULL,
  source_id INTEGER NOT NULL,
  time_ms INTEGER NOT NULL,
  PRIMARY KEY(frame_id, source_id, time_ms)) WITHOUT ROWID;
CREATE VIEW all_copies(frame_id, source_id, time_ms) AS
  SELECT id, source_id, coalesce(time_ms, -1) FROM frames
  UNION ALL SELECT frame_id, source_id, time_ms FROM copies;
PRAGMA user_version = 1;
)sql";

// Version 2: the entries in packed batches (see batch_writer.h and archive_index.h). Adding a
// frame writes no row of its own; the receptions' index is built in memory when the archive
// is opened.
const char* const kBatches = R"sql(
CREATE TABLE batches(
  id INTEGER PRIMARY KEY,
  keys BLOB NOT NULL,
  bytes BLOB NOT NULL);
)sql";

// Version 3: each batch's hash words (see hash_words.h), so that a load looks its frames up
// without reading every stored entry.
const char* const kBatchHashes = R"sql(
CREATE TABLE batch_hashes(
  id INTEGER PRIMARY KEY,
  words BLOB NOT NULL);
)sql";

// Version 4: the captures whose import is under way, by source (see Archive::BeginImport). A
// row left behind names an import that was cut off.
const char* const kImports = R"sql(
CREATE TABLE imports(
  source_id INTEGER PRIMARY KEY);
PRAGMA user_version = 4;
)sql";

void CreateVersion1(sql::Database& db) {
    db.Exec(kVersion1);
}

// Each version 1 row becomes a reception entry, each copy row a copy entry of its frame.
void Version1To2(sql::Database& db) {
    db.Exec(kBatches);
    BatchWriter writer(db, /*withHashWords=*/false);
    // Version 2 keeps no hash words: the hashes given to the writer are not written.
    std::unordered_map<std::int64_t, std::pair<std::int64_t, TimeSource>> moved;  // by old id
    {
        sql::Statement frames(
            db, "SELECT id, time_ms, time_source, kind, source_id, bytes FROM frames ORDER BY id");
        while (frames.Step()) {
            const auto bytes = frames.Blob(5);
            BatchEntry e;
            e.type = BatchEntry::Type::Reception;
            e.timeMs = frames.OptionalInt(1);
            e.timeSource = static_cast<TimeSource>(frames.Int(2));
            e.kind = static_cast<FrameKind>(frames.Int(3));
            e.sourceId = static_cast<std::uint32_t>(frames.Int(4));
            e.hashOrFrame = FrameHash(bytes);
            moved[frames.Int(0)] = {writer.Append(e, e.hashOrFrame, bytes), e.timeSource};
        }
    }
    {
        sql::Statement copies(db, "SELECT frame_id, source_id, time_ms FROM copies");
        while (copies.Step()) {
            const auto frame = moved.find(copies.Int(0));
            if (frame == moved.end()) continue;
            BatchEntry e;
            e.type = BatchEntry::Type::Copy;
            e.hashOrFrame = frame->second.first;
            e.sourceId = static_cast<std::uint32_t>(copies.Int(1));
            if (copies.Int(2) != -1) e.timeMs = copies.Int(2);
            e.timeSource = frame->second.second;  // version 1 kept the earliest copy's only
            writer.Append(e, /*hash=*/0);
        }
    }
    writer.Flush();
    db.Exec(
        "DROP VIEW all_copies; DROP TABLE copies; DROP TABLE frames; PRAGMA user_version = 2;");
}

// Each batch's words, from its entries: a copy's word is that of the reception it copies.
void Version2To3(sql::Database& db) {
    db.Exec(kBatchHashes);
    std::unordered_map<std::int64_t, std::int64_t> hashOf;  // a reception's, by frame id
    sql::Statement batches(db, "SELECT id, keys FROM batches ORDER BY id");
    sql::Statement insert(db, "INSERT INTO batch_hashes(id, words) VALUES(?1, ?2)");
    std::string words;
    while (batches.Step()) {
        const std::int64_t batch = batches.Int(0);
        const auto keys = batches.Blob(1);
        words.clear();
        for (std::size_t i = 0; i + BatchEntry::kSize <= keys.size(); i += BatchEntry::kSize) {
            const BatchEntry e = BatchEntry::Read(keys.data() + i);
            std::int64_t hash = 0;
            if (e.type == BatchEntry::Type::Reception) {
                hash = e.hashOrFrame;
                hashOf[batch * kEntriesPerBatch +
                       static_cast<std::int64_t>(i / BatchEntry::kSize)] = hash;
            } else if (const auto r = hashOf.find(e.hashOrFrame); r != hashOf.end()) {
                hash = r->second;
            }
            AppendHashWord(words, HashWord(hash));
        }
        insert.Bind(1, batch).BindBlob(2, words);
        insert.Step();
        insert.Reset();
    }
    db.Exec("PRAGMA user_version = 3;");
}

// Step n brings version n - 1 to version n; a later version appends its step here. A new
// archive goes through every step (the older tables are empty then, so cheap to convert).
void Version3To4(sql::Database& db) {
    db.Exec(kImports);
}

void (*const kSteps[])(sql::Database&) = {CreateVersion1, Version1To2, Version2To3, Version3To4};

}  // namespace

void CheckOwnership(sql::Database& db) {
    // The version and the tables are read in one statement, so both come from one moment:
    // another process creating the archive meanwhile cannot make it look like another
    // program's database (tables without a version).
    sql::Statement read(db,
                        "SELECT (SELECT user_version FROM pragma_user_version), "
                        "(SELECT count(*) FROM sqlite_master)");
    read.Step();
    const auto version = read.Int(0);
    const auto tables = read.Int(1);
    read.Reset();
    if (version < 0)
        throw std::runtime_error("its schema version " + std::to_string(version) +
                                 " is none this program knows");
    if (version > kVersion)
        throw std::runtime_error("it was made by a newer version of the program (schema " +
                                 std::to_string(version) + ")");
    if (version == 0 && tables > 0)
        throw std::runtime_error("it is an SQLite database of another program");
}

void CreateOrMigrate(sql::Database& db) {
    if (db.QueryInt("PRAGMA user_version") == kVersion) return;
    sql::Transaction t(db);  // another process may be creating it at the same moment
    CheckOwnership(db);
    const auto now = db.QueryInt("PRAGMA user_version");
    for (auto v = now; v < kVersion; ++v)
        kSteps[v](db);
    t.Commit();
}

}  // namespace nimbra::archive_schema
