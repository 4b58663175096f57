// Version 1 of the archive's tables, and the migration steps from each older version.
#include "archive/schema.h"

#include <stdexcept>
#include <string>

namespace nimbra::archive_schema {
namespace {

// frames: one row per reception. hash is a 64-bit FNV-1a of the bytes, so a lookup reads an
// 8-byte index rather than the frames themselves. time_ms is the earliest reception time, and
// source_id the source of that copy: a reception heard once (most of them) costs one row.
// copies: every further copy, keyed so that loading one file twice adds nothing.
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

// Step n brings version n - 1 to version n; a later version appends its step here.
const char* const kSteps[] = {kVersion1};

}  // namespace

void CheckOwnership(sql::Database& db) {
    const auto version = db.QueryInt("PRAGMA user_version");
    if (version > kVersion)
        throw std::runtime_error("it was made by a newer version of the program (schema " +
                                 std::to_string(version) + ")");
    if (version == 0 && db.QueryInt("SELECT count(*) FROM sqlite_master") > 0)
        throw std::runtime_error("it is an SQLite database of another program");
}

void CreateOrMigrate(sql::Database& db) {
    if (db.QueryInt("PRAGMA user_version") == kVersion) return;
    sql::Transaction t(db);  // another process may be creating it at the same moment
    CheckOwnership(db);
    const auto now = db.QueryInt("PRAGMA user_version");
    for (auto v = now; v < kVersion; ++v)
        db.Exec(kSteps[v]);
    t.Commit();
}

}  // namespace nimbra::archive_schema
