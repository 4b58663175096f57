// Opening the archive and adding frames to it.
#include "archive/archive.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "archive/batch_writer.h"
#include "archive/duplicate_rule.h"
#include "archive/schema.h"
#include "archive/sqlite.h"
#include "archive/wal_checkpointer.h"
#include "io/xdg_paths.h"

namespace nimbra {
namespace {

std::string ReasonFor(const sql::SqliteError& e) {
    // A write beyond the file size limit (ulimit -f) fails like one on a full disk.
    if (e.systemErrno() == EFBIG) return "the file size limit is reached";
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

// While it lives, SQLite's page cache holds a few pages only: a pass over many pages, each read
// once for a few bytes, then reuses the same memory instead of filling the cache with fresh
// pages, which costs more than the reads. The cache's size is set back as it was.
class FewPagesCached {
  public:
    explicit FewPagesCached(sql::Database& db)
        : db_(db), before_(db.QueryInt("PRAGMA cache_size")) {
        db_.Exec("PRAGMA cache_size=-256");
    }
    ~FewPagesCached() {
        try {
            db_.Exec(("PRAGMA cache_size=" + std::to_string(before_)).c_str());
        } catch (const sql::SqliteError&) {
            // the cache then stays small: reads are as right
        }
    }
    FewPagesCached(const FewPagesCached&) = delete;
    FewPagesCached& operator=(const FewPagesCached&) = delete;

  private:
    sql::Database& db_;
    std::int64_t before_;  // pages, or KiB when negative, as SQLite gives it
};

// A "file:" URI that opens `path` as a file nobody changes: no lock, no shared memory.
std::string ImmutableUri(const std::string& path) {
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            static const char* digits = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(c);
            uri += '%';
            uri += digits[byte >> 4];
            uri += digits[byte & 15];
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

// Whether a write-ahead log with frames lies beside the archive (a writer's last batches,
// not yet copied into the file).
bool HasLog(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path + "-wal", ec);
    return !ec && size > 0;
}

// Whether another connection may have the archive open: its log or shared memory lies beside
// it (SQLite removes both when the last connection closes).
bool InUse(const std::string& path) {
    std::error_code ec;
    return HasLog(path) || std::filesystem::exists(path + "-shm", ec);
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
        if (!folder.empty() && options.createFolder)
            std::filesystem::create_directories(folder, ec);
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
            error = "The archive " + path + " cannot be created: there is no folder " +
                    folder.string() + ".";
            return nullptr;
        }
    }
    a->alone_ = exists && !InUse(path);
    Access access = options.readOnly || (exists && ::access(path.c_str(), W_OK) != 0)
                        ? Access::Read
                        : Access::Write;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyMs);
    for (;;) {
        try {
            a->Connect(access, options);
            return a;
        } catch (const sql::SqliteError& e) {
            a->checkpointer_.reset();
            a->db_.reset();
            const bool unopenable = e.code() == SQLITE_CANTOPEN || e.code() == SQLITE_READONLY;
            if (exists && unopenable && access == Access::Write) {
                // A folder or a mount that cannot be written to: the archive is read only.
                access = Access::Read;
                continue;
            }
            if (exists && unopenable && access == Access::Read && !HasLog(path)) {
                // Not even the shared-memory file beside it can be made: nobody writes to it
                // there, so it is read as a file that cannot change.
                access = Access::Immutable;
                continue;
            }
            if ((e.code() == SQLITE_BUSY || e.code() == SQLITE_LOCKED) &&
                std::chrono::steady_clock::now() < deadline) {
                // Some steps (the switch to the write-ahead log, say) do not wait for a lock
                // as statements do: they are tried again for as long.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            error = "The archive " + path + " cannot be used: " + ReasonFor(e) +
                    ". It is left as it is.";
            return nullptr;
        } catch (const std::exception& e) {
            error =
                "The archive " + path + " cannot be used: " + e.what() + ". It is left as it is.";
            return nullptr;
        }
    }
}

void Archive::Connect(Access access, const Options& options) {
    readOnly_ = access != Access::Write;
    const int flags = access == Access::Write  ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                      : access == Access::Read ? SQLITE_OPEN_READONLY
                                               : SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    db_ = std::make_unique<sql::Database>(access == Access::Immutable ? ImmutableUri(path_) : path_,
                                          flags);
    sql::Database& db = *db_;
    sqlite3_busy_timeout(db.handle(), kBusyMs);
    archive_schema::CheckOwnership(db);  // reads the header: a damaged file fails here
    if (alone_ && !HasLog(path_) && db.QueryInt("PRAGMA user_version") > 0) {
        // A file cut short (a copy broken off, a disk error) holds fewer pages than its header
        // counts: nothing is written into it, and reading it would fail on the way. (Only
        // when nobody else had it open: a file being created or written may look so.)
        std::error_code ec;
        const auto size = std::filesystem::file_size(path_, ec);
        const auto pages = db.QueryInt("PRAGMA page_count");
        if (!ec && pages > 0 &&
            static_cast<std::uintmax_t>(pages * db.QueryInt("PRAGMA page_size")) > size)
            throw sql::SqliteError(SQLITE_CORRUPT, "the file is shorter than its pages");
    }
    if (readOnly_) {
        const auto version = db.QueryInt("PRAGMA user_version");
        if (version == 0)
            throw std::runtime_error("it holds no archive yet (or is being created just now)");
        if (version != archive_schema::kVersion)
            throw std::runtime_error(
                "it was made by an older version of the program; open it once with write "
                "access to bring it up to date");
    } else {
        // WAL: a window may read while a command line adds. NORMAL syncing loses nothing
        // committed when a process dies, only the last batches on a power cut.
        // Large pages: the batches are large blobs, and each page is a write of its own
        // (set before the first table; an existing archive keeps its page size).
        db.Exec("PRAGMA page_size=65536");
        db.Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
        db.Exec(("PRAGMA cache_size=-" + std::to_string(options.cacheKiB)).c_str());
        db.Exec(("PRAGMA journal_size_limit=" + std::to_string(options.logLimitBytes)).c_str());
        archive_schema::CreateOrMigrate(db);
        // The log is copied into the file every 8 MiB while frames are added, so that
        // closing the archive has little left to copy; on a thread of its own, since each
        // copy waits for the disk twice.
        const auto pageSize = db.QueryInt("PRAGMA page_size");
        checkpointer_ = std::make_unique<WalCheckpointer>(
            db, path_,
            static_cast<int>(std::max<std::int64_t>(1, options.logLimitBytes / 2 / pageSize)));
        commitBytes_ = options.logLimitBytes / 4;
    }
    if (options.maxBytes > 0) {
        const auto pages = options.maxBytes / db.QueryInt("PRAGMA page_size");
        db.Exec(("PRAGMA max_page_count = " + std::to_string(pages)).c_str());
    }
}

Archive::~Archive() {
    Commit();
}

void Archive::Forget() {
    batch_.reset();  // rolls the open batch back: no half transaction stays
    inBatch_ = 0;
    inBatchBytes_ = 0;
    pending_ = {};
    indexed_ = false;
    sourceIds_.clear();
    bytesBatch_ = -1;
}

bool Archive::Fail(const std::exception& e) {
    Forget();
    failed_ = true;
    const auto* s = dynamic_cast<const sql::SqliteError*>(&e);
    error_ = "Frames could not be added to the archive " + path_ + ": " +
             (s ? ReasonFor(*s) : std::string(e.what())) + ".";
    return false;
}

void Archive::Refresh() {
    sql::Database& db = *db_;
    const auto version = db.QueryInt("PRAGMA data_version");
    if (indexed_ && version == dataVersion_) return;
    if (!indexed_) {
        index_.Clear();
        lastBatch_ = 0;
        damage_ = {};
    }
    if (wanted_)
        ApplyWantedEntries();
    else
        ApplyAllEntries();
    sourceNames_.clear();
    sql::Statement sources(db, "SELECT id, name FROM sources");
    while (sources.Step()) {
        const auto id = static_cast<std::size_t>(sources.Int(0));
        if (id >= sourceNames_.size()) sourceNames_.resize(id + 1);
        sourceNames_[id] = std::string(sources.Text(1));
    }
    sourceIds_.clear();
    bytesBatch_ = -1;  // another connection may have written
    dataVersion_ = version;
    indexed_ = true;
}

void Archive::ApplyAllEntries() {
    sql::Database& db = *db_;
    // The entries' count comes from the blobs' lengths, which SQLite knows without reading
    // them: the key table is sized once for all of them.
    sql::Statement count(db, "SELECT coalesce(sum(length(keys)), 0) FROM batches WHERE id > ?1");
    count.Bind(1, lastBatch_);
    if (count.Step()) index_.Reserve(static_cast<std::size_t>(count.Int(0)) / BatchEntry::kSize);
    sql::Statement batches(db,
                           "SELECT id, keys, length(bytes) FROM batches WHERE id > ?1 ORDER BY id");
    batches.Bind(1, lastBatch_);
    std::vector<BatchEntry> entries;
    while (batches.Step()) {
        const std::int64_t batch = batches.Int(0);
        const auto keys = batches.Blob(1);
        const auto bytesLength = static_cast<std::uint64_t>(batches.Int(2));
        entries.clear();
        // The writer lays a batch's receptions' bytes back to back, in the order of their
        // entries: a key whose bytes overlap the ones before (or lie outside the batch, or
        // whose fields lie outside their ranges) is damaged, and left out with the copies
        // that name it.
        std::uint64_t nextOffset = 0;
        for (std::size_t i = 0; i + BatchEntry::kSize <= keys.size(); i += BatchEntry::kSize) {
            BatchEntry e = BatchEntry::Read(keys.data() + i);
            if (!e.Plausible()) {
                damage_.Note(e.timeMs);
                e.type = BatchEntry::Type::Copy;
                e.hashOrFrame = -1;  // applies nothing
            } else if (e.type == BatchEntry::Type::Reception) {
                if (e.offset < nextOffset || e.offset + std::uint64_t{e.length} > bytesLength) {
                    damage_.Note(e.timeMs);
                    e.type = BatchEntry::Type::Copy;
                    e.hashOrFrame = -1;
                } else {
                    nextOffset = e.offset + std::uint64_t{e.length};
                }
            }
            entries.push_back(e);
        }
        if (keys.size() % BatchEntry::kSize != 0) damage_.Note(std::nullopt);
        constexpr std::size_t kAhead = ArchiveIndex::kPrefetchAhead;  // as when adding
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i + kAhead < entries.size() &&
                entries[i + kAhead].type == BatchEntry::Type::Reception)
                index_.Prefetch(entries[i + kAhead].hashOrFrame);
            index_.Apply(entries[i], batch * kEntriesPerBatch + static_cast<std::int64_t>(i));
        }
        lastBatch_ = batch;
    }
}

void Archive::ApplyWantedEntries() {
    // The words say which entries may be wanted; only their batches' entries are read.
    sql::Database& db = *db_;
    const FewPagesCached fewPages(db);
    sql::Statement batches(db, "SELECT id, words FROM batch_hashes WHERE id > ?1 ORDER BY id");
    sql::Statement keys(db, "SELECT keys FROM batches WHERE id = ?1");
    batches.Bind(1, lastBatch_);
    const HashWordSet& set = *wanted_;  // read once, not again for each of a million words
    std::vector<std::size_t> wanted;
    while (batches.Step()) {
        const std::int64_t batch = batches.Int(0);
        const auto words = batches.Blob(1);
        wanted.clear();
        for (std::size_t i = 0; i + kHashWordSize <= words.size(); i += kHashWordSize)
            if (set.Holds(ReadHashWord(words.data() + i))) wanted.push_back(i / kHashWordSize);
        lastBatch_ = batch;
        if (wanted.empty()) continue;
        keys.Bind(1, batch);
        if (keys.Step()) {
            const auto entries = keys.Blob(0);
            for (std::size_t i : wanted)
                if ((i + 1) * BatchEntry::kSize <= entries.size())
                    index_.Apply(BatchEntry::Read(entries.data() + i * BatchEntry::kSize),
                                 batch * kEntriesPerBatch + static_cast<std::int64_t>(i));
        }
        keys.Reset();
    }
}

void Archive::IndexOnly(const std::vector<std::int64_t>& hashes) {
    if (indexed_) return;  // already whole
    wanted_ = std::make_unique<HashWordSet>(hashes);
}

void Archive::IndexWhole() {
    if (!wanted_) return;
    wanted_.reset();
    indexed_ = false;
    if (!batch_) return;  // built whole when next needed
    // Within a batch being added: what it has written is read back with the rest, and the
    // entries still pending are applied after them.
    Refresh();
    writer_->ForEachPending([&](const BatchEntry& e, std::int64_t id) { index_.Apply(e, id); });
}

std::int64_t Archive::StoredEntries() {
    try {
        return db_->QueryInt("SELECT coalesce(max(id), 0) FROM batches") * kEntriesPerBatch;
    } catch (const sql::SqliteError&) {
        return 0;
    }
}

void Archive::Begin() {
    sql::Database& db = *db_;
    if (!writer_) {
        writer_ = std::make_unique<BatchWriter>(db);
        findSource_ =
            std::make_unique<sql::Statement>(db, "SELECT id FROM sources WHERE name = ?1");
        insertSource_ =
            std::make_unique<sql::Statement>(db, "INSERT INTO sources(name) VALUES(?1)");
    }
    batch_ = std::make_unique<sql::Transaction>(db);
    Refresh();  // under the write lock: nobody adds batches now but us
    writer_->StartAfter(lastBatch_);
    index_.Reserve(std::exchange(expected_, 0));
}

void Archive::ExpectFrames(std::size_t frames) {
    if (batch_)
        index_.Reserve(frames);
    else
        expected_ += frames;  // the index is built at the first frame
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
    const auto at = static_cast<std::size_t>(id);
    if (at >= sourceNames_.size()) sourceNames_.resize(at + 1);
    sourceNames_[at] = source;
    return id;
}

std::string_view Archive::BytesOf(const ArchiveIndex::Reception& r) {
    const std::int64_t batch = r.Batch();
    if (batch_ && batch == writer_->PendingBatch())
        return writer_->PendingBytes(r.offset, r.length);
    if (batch != bytesBatch_) {
        // Copies mostly follow the receptions they copy: one batch held covers most look-ups.
        bytesBatch_ = -1;
        sql::Statement read(*db_, "SELECT bytes FROM batches WHERE id = ?1");
        read.Bind(1, batch);
        if (!read.Step()) return {};
        batchBytes_.assign(read.Blob(0));
        bytesBatch_ = batch;
    }
    return std::string_view(batchBytes_).substr(r.offset, r.length);
}

AddOutcome Archive::Add(const ReceivedFrame& frame, const std::string& source, std::int64_t hash) {
    if (failed_) return AddOutcome::Failed;
    if (frame.bytes.empty()) return AddOutcome::Empty;  // as the load: an empty frame is none
    if (readOnly_) {
        failed_ = true;
        error_ = "Frames could not be added to the archive " + path_ + ": it is read-only.";
        return AddOutcome::Failed;
    }
    try {
        if (!batch_) Begin();
        if (wanted_ && !wanted_->Holds(HashWord(hash))) IndexWhole();
        const FrameKind kind = KindOfLength(frame.bytes.size());
        const auto sourceId = static_cast<std::uint32_t>(SourceId(source));

        const ArchiveIndex::Reception* known =
            index_.FindReception(hash, kind, frame.timeMs, [&](const ArchiveIndex::Reception& r) {
                return r.length == frame.bytes.size() && BytesOf(r) == frame.bytes;
            });

        BatchEntry entry;
        entry.timeMs = frame.timeMs;
        entry.timeSource = frame.timeSource;
        entry.kind = kind;
        entry.sourceId = sourceId;
        if (known) {
            // A copy from a source and time already kept (the same file loaded again) adds
            // nothing.
            if (!index_.HasCopy(*known, sourceId, frame.timeMs)) {
                entry.type = BatchEntry::Type::Copy;
                entry.hashOrFrame = known->id;
                const std::int64_t id = writer_->Append(entry, known->hash);
                index_.Apply(entry, id);
            }
        } else {
            entry.type = BatchEntry::Type::Reception;
            entry.hashOrFrame = hash;
            const std::int64_t id = writer_->Append(entry, hash, frame.bytes);
            index_.Apply(entry, id);
            inBatchBytes_ += static_cast<std::int64_t>(frame.bytes.size());
        }
        inBatchBytes_ += static_cast<std::int64_t>(BatchEntry::kSize + kHashWordSize);
        const AddOutcome outcome = known ? AddOutcome::Known : AddOutcome::New;
        pending_.Count(outcome);
        if ((++inBatch_ >= kBatchFrames || inBatchBytes_ >= commitBytes_) && !Commit())
            return AddOutcome::Failed;
        return outcome;
    } catch (const std::exception& e) {
        Fail(e);
        return AddOutcome::Failed;
    }
}

bool Archive::Commit() {
    if (!batch_) return !failed_;
    try {
        writer_->Flush();
        batch_->Commit();
        batch_.reset();
        inBatch_ = 0;
        inBatchBytes_ = 0;
        committed_.newFrames += pending_.newFrames;
        committed_.knownFrames += pending_.knownFrames;
        pending_ = {};
        lastBatch_ = writer_->PendingBatch() - 1;
        return true;
    } catch (const std::exception& e) {
        return Fail(e);
    }
}

void Archive::CopyLog() {
    if (!Commit() || readOnly_) return;
    // Waits a moment for the checkpointer's copy under way, which may also keep the log from
    // being emptied at the first try; a reader that stays in the log longer keeps it for now.
    sqlite3_busy_timeout(db_->handle(), 1000);
    for (int attempt = 0; attempt < 3 && HasLog(path_); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sqlite3_wal_checkpoint_v2(db_->handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                  nullptr);
    }
    sqlite3_busy_timeout(db_->handle(), kBusyMs);
}

bool Archive::BeginImport(const std::string& source) {
    if (failed_ || readOnly_) return false;
    try {
        if (!batch_) Begin();
        const std::int64_t id = SourceId(source);
        sql::Statement find(*db_, "SELECT 1 FROM imports WHERE source_id = ?1");
        find.Bind(1, id);
        if (find.Step()) return true;
        sql::Statement mark(*db_, "INSERT INTO imports(source_id) VALUES(?1)");
        mark.Bind(1, id);
        mark.Step();
        return false;
    } catch (const std::exception& e) {
        return Fail(e);
    }
}

void Archive::EndImport(const std::string& source) {
    if (failed_ || readOnly_) return;
    try {
        if (!batch_) Begin();
        sql::Statement done(*db_, "DELETE FROM imports WHERE source_id = ?1");
        done.Bind(1, SourceId(source));
        done.Step();
    } catch (const std::exception& e) {
        Fail(e);
    }
}

}  // namespace nimbra
