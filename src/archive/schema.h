// The archive's tables, versioned with PRAGMA user_version.
#pragma once

#include "archive/sqlite.h"

namespace nimbra::archive_schema {

inline constexpr int kVersion = 1;
// Copies without a reception time store this in copies.time_ms (it is part of the key).
inline constexpr std::int64_t kNoTime = -1;

// Throws std::runtime_error with the operator's message for a database that is not ours or is
// of a newer version; changes nothing.
void CheckOwnership(sql::Database& db);

// Creates the tables in an empty database, or brings an older archive up to kVersion. Throws
// SqliteError, or std::runtime_error with the operator's message for a file that is not ours.
void CreateOrMigrate(sql::Database& db);

}  // namespace nimbra::archive_schema
