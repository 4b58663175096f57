// The archive's tables, versioned with PRAGMA user_version.
#pragma once

#include "archive/sqlite.h"

namespace nimbra::archive_schema {

inline constexpr int kVersion = 4;

// Throws std::runtime_error with the operator's message for a database that is not ours or is
// of a version it does not know (newer, or negative); changes nothing.
void CheckOwnership(sql::Database& db);

// Creates the tables in an empty database, or brings an older archive up to kVersion (in one
// transaction: a failed step leaves the file as it was). Throws SqliteError, or
// std::runtime_error with the operator's message for a file that is not ours.
void CreateOrMigrate(sql::Database& db);

}  // namespace nimbra::archive_schema
