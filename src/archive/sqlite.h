// A small owned wrapper over SQLite's C API: the connection and the prepared statements are
// RAII objects, and every failure becomes an SqliteError with SQLite's own message.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nimbra::sql {

class SqliteError : public std::runtime_error {
  public:
    SqliteError(int code, const std::string& what, int systemErrno = 0)
        : std::runtime_error(what), code_(code), systemErrno_(systemErrno) {}
    int code() const { return code_; }  // the primary result code (SQLITE_FULL, ...)
    // The operating system's errno behind an I/O failure (EFBIG, ...), 0 when none.
    int systemErrno() const { return systemErrno_; }

  private:
    int code_;
    int systemErrno_;
};

class Database {
  public:
    // Opens with sqlite3_open_v2 flags (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, ...).
    Database(const std::string& path, int flags);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs SQL text without results (several statements allowed).
    void Exec(const char* sql);
    // The first column of the first row of a one-value query.
    std::int64_t QueryInt(const char* sql);

    sqlite3* handle() const { return db_; }
    bool ReadOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }
    [[noreturn]] void Fail(int code) const;

  private:
    sqlite3* db_ = nullptr;
};

class Statement {
  public:
    Statement(Database& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds by 1-based position; an empty optional binds NULL.
    Statement& Bind(int at, std::int64_t value);
    Statement& Bind(int at, std::optional<std::int64_t> value);
    Statement& Bind(int at, std::string_view text);
    Statement& BindBlob(int at, std::string_view bytes);

    // true while a row is there; false when done. Reset() makes it ready for the next binding.
    bool Step();
    void Reset();

    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::optional<std::int64_t> OptionalInt(int column) const {
        return IsNull(column) ? std::nullopt : std::optional<std::int64_t>(Int(column));
    }
    std::string_view Blob(int column) const;
    std::string_view Text(int column) const;

  private:
    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT; rolled back unless Commit() was called.
class Transaction {
  public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

  private:
    Database& db_;
    bool open_ = true;
};

}  // namespace nimbra::sql
