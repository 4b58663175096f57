// The SQLite wrapper's calls into the C API.
#include "archive/sqlite.h"

namespace nimbra::sql {

Database::Database(const std::string& path, int flags) {
    // SQLITE_OPEN_NOMUTEX is added to every caller's flags, so a connection must not be used by
    // two threads at once.
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still hand back a handle that carries the message; it is closed before
        // the throw, and sqlite3_close does nothing on a null handle.
        const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        // The mask keeps only the primary result code, as SqliteError::code() promises.
        throw SqliteError(rc & 0xFF, why);
    }
    sqlite3_extended_result_codes(db_, 0);
}

Database::~Database() {
    // sqlite3_close_v2 defers the close while statements are still unfinalized, so destroying a
    // Database before its Statements does not fail.
    sqlite3_close_v2(db_);
}

void Database::Fail(int code) const {
    throw SqliteError(code & 0xFF, sqlite3_errmsg(db_), sqlite3_system_errno(db_));
}

void Database::Exec(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(rc);
}

std::int64_t Database::QueryInt(const char* sql) {
    Statement st(*this, sql);
    // A query that yields no row gives 0.
    return st.Step() ? st.Int(0) : 0;
}

Statement::Statement(Database& db, const char* sql) : db_(db) {
    // A length of -1 reads the SQL up to its terminating NUL.
    const int rc =
        sqlite3_prepare_v3(db.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) db.Fail(rc);
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::Bind(int at, std::int64_t value) {
    const int rc = sqlite3_bind_int64(stmt_, at, value);
    if (rc != SQLITE_OK) db_.Fail(rc);
    return *this;
}

Statement& Statement::Bind(int at, std::optional<std::int64_t> value) {
    if (value) return Bind(at, *value);
    const int rc = sqlite3_bind_null(stmt_, at);
    if (rc != SQLITE_OK) db_.Fail(rc);
    return *this;
}

Statement& Statement::Bind(int at, std::string_view text) {
    const int rc =
        sqlite3_bind_text64(stmt_, at, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) db_.Fail(rc);
    return *this;
}

Statement& Statement::BindBlob(int at, std::string_view bytes) {
    // SQLITE_STATIC: the caller keeps the bytes alive until the step (one frame at a time).
    const int rc = sqlite3_bind_blob64(stmt_, at, bytes.empty() ? "" : bytes.data(), bytes.size(),
                                       SQLITE_STATIC);
    if (rc != SQLITE_OK) db_.Fail(rc);
    return *this;
}

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The statement is reset before the throw, so it can be stepped again later.
    sqlite3_reset(stmt_);
    db_.Fail(rc);
}

void Statement::Reset() {
    sqlite3_reset(stmt_);
    // Bindings are cleared too: a parameter not bound again before the next step is NULL.
    sqlite3_clear_bindings(stmt_);
}

std::string_view Statement::Blob(int column) const {
    const void* p = sqlite3_column_blob(stmt_, column);
    const int n = sqlite3_column_bytes(stmt_, column);
    // A NULL column or a zero-length blob gives an empty view; a view lasts only until the next
    // step, reset or finalize of the statement.
    return p ? std::string_view(static_cast<const char*>(p), static_cast<std::size_t>(n))
             : std::string_view();
}

std::string_view Statement::Text(int column) const {
    const unsigned char* p = sqlite3_column_text(stmt_, column);
    const int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n))
             : std::string_view();
}

Transaction::Transaction(Database& db) : db_(db) {
    // IMMEDIATE takes the write lock at BEGIN, so a competing writer fails or waits here rather
    // than halfway through the transaction.
    db_.Exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    // The raw call is used because Exec throws, and a destructor must not; a failed rollback is
    // ignored.
    if (open_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
    db_.Exec("COMMIT");
    // open_ is cleared only after COMMIT succeeds; when COMMIT throws, the destructor still rolls
    // back.
    open_ = false;
}

}  // namespace nimbra::sql
