// Opening the archive and adding frames to it.
#include "archive/archive.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "archive/duplicate_rule.h"
#include "archive/schema.h"
#include "archive/sqlite.h"
#include "io/xdg_paths.h"

namespace nimbra {
namespace {

std::int64_t HashBytes(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (unsigned char c : bytes)
        h = (h ^ c) * 1099511628211ull;
    return static_cast<std::int64_t>(h);
}

std::string ReasonFor(const sql::SqliteError& e) {
    switch (e.code()) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return "it is not an SQLite database, or it is damaged";
        case SQLITE_FULL:
            return "the disk is full";
        case SQLITE_READONLY:
            return "it is read-only";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "another program keeps it busy";
        default:
            return e.what();
    }
}

}  // namespace

std::string DefaultArchivePath() {
    return DataHome() + "/nimbra/archive.sqlite";
}

std::unique_ptr<Archive> Archive::Open(const std::string& path, std::string& error,
                                       const Options& options) {
    // SQLite's memory statistics take a global lock per allocation; nothing here reads them.
    // (A no-op once SQLite has started in this process.)
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)configured;
    std::unique_ptr<Archive> a(new Archive);
    a->path_ = path;
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (!exists && options.readOnly) {
        error = "The archive " + path + " does not exist yet.";
        return nullptr;
    }
    if (!exists) {
        const auto folder = std::filesystem::path(path).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    }
    a->readOnly_ = options.readOnly || (exists && ::access(path.c_str(), W_OK) != 0);
    try {
        const int flags =
            a->readOnly_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        a->db_ = std::make_unique<sql::Database>(path, flags);
        sql::Database& db = *a->db_;
        sqlite3_busy_timeout(db.handle(), 10'000);
        archive_schema::CheckOwnership(db);  // reads the header: a damaged file fails here
        if (a->readOnly_) {
            if (db.QueryInt("PRAGMA user_version") != archive_schema::kVersion)
                throw std::runtime_error("it holds no archive yet");
        } else {
            // WAL: a window may read while a command line adds. NORMAL syncing loses nothing
            // committed when a process dies, only the last batches on a power cut.
            db.Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
            db.Exec("PRAGMA cache_size=-65536");  // 64 MiB: the hash index stays in memory
            archive_schema::CreateOrMigrate(db);
        }
        if (options.maxBytes > 0) {
            const auto pages = options.maxBytes / db.QueryInt("PRAGMA page_size");
            db.Exec(("PRAGMA max_page_count = " + std::to_string(pages)).c_str());
        }
    } catch (const sql::SqliteError& e) {
        error =
            "The archive " + path + " cannot be used: " + ReasonFor(e) + ". It is left as it is.";
        return nullptr;
    } catch (const std::exception& e) {
        error = "The archive " + path + " cannot be used: " + e.what() + ". It is left as it is.";
        return nullptr;
    }
    return a;
}

Archive::~Archive() {
    Commit();
}

bool Archive::Fail(const std::exception& e) {
    batch_.reset();  // rolls the open batch back: no half transaction stays
    inBatch_ = 0;
    failed_ = true;
    const auto* s = dynamic_cast<const sql::SqliteError*>(&e);
    error_ = "Frames could not be added to the archive " + path_ + ": " +
             (s ? ReasonFor(*s) : std::string(e.what())) + ".";
    return false;
}

void Archive::Begin() {
    sql::Database& db = *db_;
    if (!insertFrame_) {
        find_ = std::make_unique<sql::Statement>(
            db, "SELECT id, time_ms, bytes, source_id FROM frames WHERE hash = ?1 ORDER BY id");
        insertFrame_ = std::make_unique<sql::Statement>(
            db,
            "INSERT INTO frames(hash, time_ms, time_source, kind, source_id, bytes)"
            " VALUES(?1,?2,?3,?4,?5,?6)");
        updateTime_ = std::make_unique<sql::Statement>(
            db, "UPDATE frames SET time_ms = ?2, time_source = ?3, source_id = ?4 WHERE id = ?1");
        insertCopy_ = std::make_unique<sql::Statement>(
            db, "INSERT OR IGNORE INTO copies(frame_id, source_id, time_ms) VALUES(?1,?2,?3)");
        findSource_ =
            std::make_unique<sql::Statement>(db, "SELECT id FROM sources WHERE name = ?1");
        insertSource_ =
            std::make_unique<sql::Statement>(db, "INSERT INTO sources(name) VALUES(?1)");
    }
    batch_ = std::make_unique<sql::Transaction>(db);
    // The filter is rebuilt when another connection has committed since it was built.
    const auto version = db.QueryInt("PRAGMA data_version");
    if (seen_.empty() || version != dataVersion_) {
        BuildFilter(db.QueryInt("SELECT coalesce(max(id), 0) FROM frames"));
        dataVersion_ = version;
        sourceIds_.clear();
    }
}

void Archive::BuildFilter(std::int64_t frames) {
    std::size_t words = 1024;  // 64 Kibit to start with
    while (static_cast<std::int64_t>(words * 64) < frames * 32)
        words *= 2;
    seen_.assign(words, 0);
    filtered_ = 0;
    sql::Statement all(*db_, "SELECT hash FROM frames");  // rows of the open batch included
    while (all.Step()) {
        const auto slot = Slot(all.Int(0));
        seen_[slot >> 6] |= std::uint64_t{1} << (slot & 63);
        ++filtered_;
    }
}

std::int64_t Archive::SourceId(const std::string& source) {
    auto known = sourceIds_.find(source);
    if (known != sourceIds_.end()) return known->second;
    std::int64_t id = 0;
    findSource_->Bind(1, source);
    if (findSource_->Step()) {
        id = findSource_->Int(0);
    } else {
        insertSource_->Bind(1, source);
        insertSource_->Step();
        insertSource_->Reset();
        id = sqlite3_last_insert_rowid(db_->handle());
    }
    findSource_->Reset();
    // A rolled-back batch may take a new source's row with it: the cache is cleared then.
    sourceIds_.emplace(source, id);
    return id;
}

AddOutcome Archive::Add(const ReceivedFrame& frame, const std::string& source) {
    if (failed_) return AddOutcome::Failed;
    if (readOnly_) {
        failed_ = true;
        error_ = "Frames could not be added to the archive " + path_ + ": it is read-only.";
        return AddOutcome::Failed;
    }
    try {
        if (!batch_) Begin();
        const FrameKind kind = KindOfLength(frame.bytes.size());
        const std::int64_t hash = HashBytes(frame.bytes);
        const std::int64_t sourceId = SourceId(source);
        const std::int64_t copyTime = frame.timeMs.value_or(archive_schema::kNoTime);

        bool known = false;
        if (MaybeSeen(hash)) {
            find_->Bind(1, hash);
            while (find_->Step()) {
                const auto kept = find_->OptionalInt(1);
                if (find_->Blob(2) != frame.bytes || !SameReception(kind, frame.timeMs, kept))
                    continue;
                known = true;
                const std::int64_t id = find_->Int(0), keptSource = find_->Int(3);
                find_->Reset();
                if (EarlierTime(frame.timeMs, kept)) {
                    // The earlier copy goes into the row; the row's copy joins the others.
                    insertCopy_->Bind(1, id).Bind(2, keptSource);
                    insertCopy_->Bind(3, kept.value_or(archive_schema::kNoTime));
                    insertCopy_->Step();
                    insertCopy_->Reset();
                    updateTime_->Bind(1, id).Bind(2, frame.timeMs);
                    updateTime_->Bind(3, static_cast<std::int64_t>(frame.timeSource));
                    updateTime_->Bind(4, sourceId);
                    updateTime_->Step();
                    updateTime_->Reset();
                } else if (keptSource != sourceId ||
                           kept.value_or(archive_schema::kNoTime) != copyTime) {
                    insertCopy_->Bind(1, id).Bind(2, sourceId).Bind(3, copyTime);
                    insertCopy_->Step();
                    insertCopy_->Reset();
                }
                break;
            }
            find_->Reset();
        }
        if (!known) {
            insertFrame_->Bind(1, hash).Bind(2, frame.timeMs);
            insertFrame_->Bind(3, static_cast<std::int64_t>(frame.timeSource));
            insertFrame_->Bind(4, static_cast<std::int64_t>(kind)).Bind(5, sourceId);
            insertFrame_->BindBlob(6, frame.bytes);
            insertFrame_->Step();
            insertFrame_->Reset();
            Remember(hash);
        }
        if (++inBatch_ >= kBatchFrames && !Commit()) return AddOutcome::Failed;
        return known ? AddOutcome::Known : AddOutcome::New;
    } catch (const std::exception& e) {
        sourceIds_.clear();
        seen_.clear();
        Fail(e);
        return AddOutcome::Failed;
    }
}

bool Archive::Commit() {
    if (!batch_) return !failed_;
    try {
        batch_->Commit();
        batch_.reset();
        inBatch_ = 0;
        return true;
    } catch (const std::exception& e) {
        sourceIds_.clear();
        seen_.clear();
        return Fail(e);
    }
}

}  // namespace nimbra
