// The outbox's tables: share_targets lists the targets, share_frames_N holds target N's frames
// (state 0 waiting, 1 sent, 2 rejected), share_fetched the fetches' progress. They sit beside
// the archive's own tables and are made when first needed.
#include "share/outbox.h"

#include "archive/archive.h"
#include "archive/sqlite.h"
#include "share/sids.h"

namespace nimbra::share {
namespace {

// One table per target id: target 3 uses share_frames_3.
std::string Table(std::int64_t target) {
    return "share_frames_" + std::to_string(target);
}

// A frame's identity in a target's queue: a 64-bit FNV-1a hash of its station, time and bytes.
// An index of one integer per row keeps queuing cheap, where an index of the bytes would not.
std::int64_t FrameKey(const OutboxFrame& f) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    auto mix = [&h](std::string_view bytes) {
        for (const char c : bytes) {
            h ^= static_cast<unsigned char>(c);
            h *= 0x100000001b3ULL;
        }
    };
    mix(f.station);
    // The time is hashed as 8 little-endian bytes plus a trailing zero byte, 9 bytes in all,
    // between the station and the frame bytes.
    char time[9] = {};
    for (int i = 0; i < 8; ++i)
        time[i] = static_cast<char>((static_cast<std::uint64_t>(f.timeMs) >> (8 * i)) & 0xFF);
    mix(std::string_view(time, 9));
    mix(f.bytes);
    // The unsigned hash is stored as SQLite's signed integer. Only equality matters for the unique
    // index.
    return static_cast<std::int64_t>(h);
}

}  // namespace

struct Outbox::TargetStatements {
    // Creates the target's table and indexes if they are absent, then prepares its statements. The
    // unique key index lets INSERT OR IGNORE skip a frame already queued. The partial indexes
    // cover only waiting and rejected rows, so fetching the next waiting frames and listing
    // rejections need not scan sent rows.
    TargetStatements(sql::Database& db, std::int64_t target) {
        const std::string t = Table(target);
        const std::string create =
            "CREATE TABLE IF NOT EXISTS " + t +
            " (seq INTEGER PRIMARY KEY, key INTEGER NOT NULL, station TEXT NOT NULL,"
            " norad INTEGER NOT NULL, time_ms INTEGER NOT NULL, frame BLOB NOT NULL,"
            " state INTEGER NOT NULL DEFAULT 0, status INTEGER, answer TEXT);"
            "CREATE UNIQUE INDEX IF NOT EXISTS " +
            t + "_key ON " + t +
            " (key);"
            "CREATE INDEX IF NOT EXISTS " +
            t + "_waiting ON " + t +
            " (seq) WHERE state = 0;"
            "CREATE INDEX IF NOT EXISTS " +
            t + "_rejected ON " + t + " (seq) WHERE state = 2;";
        db.Exec(create.c_str());
        auto statement = [&db](const std::string& sql) {
            return std::make_unique<sql::Statement>(db, sql.c_str());
        };
        insert = statement("INSERT OR IGNORE INTO " + t +
                           " (key, station, norad, time_ms, frame) VALUES (?, ?, ?, ?, ?)");
        waiting = statement("SELECT seq, station, norad, time_ms, frame FROM " + t +
                            " WHERE state = 0 ORDER BY seq LIMIT ?");
        sent = statement("UPDATE " + t + " SET state = 1 WHERE seq = ?");
        rejected =
            statement("UPDATE " + t + " SET state = 2, status = ?, answer = ? WHERE seq = ?");
        countWaiting = statement("SELECT count(*) FROM " + t + " WHERE state = 0");
        // Rows are never deleted and a frame queued again takes no number: the highest number
        // is the count of rows, read without a scan.
        countAll = statement("SELECT coalesce(max(seq), 0), (SELECT count(*) FROM " + t +
                             " WHERE state = 2) FROM " + t);
        rejections = statement("SELECT seq, time_ms, status, answer FROM " + t +
                               " WHERE state = 2 ORDER BY seq DESC LIMIT ?");
    }
    std::unique_ptr<sql::Statement> insert, waiting, sent, rejected, countWaiting, countAll,
        rejections;
};

std::unique_ptr<Outbox> Outbox::Open(const std::string& path, std::string& error) {
    // The archive's own opening makes a new file an archive (and brings an old one up to
    // date), so that the outbox's tables never stand in a file that is no archive.
    if (!Archive::Open(path, error)) return nullptr;
    std::unique_ptr<Outbox> box(new Outbox);
    try {
        // Opened read-write without the create flag, so the file must already exist, as the
        // successful Archive::Open above leaves it.
        box->db_ = std::make_unique<sql::Database>(path, SQLITE_OPEN_READWRITE);
        sql::Database& db = *box->db_;
        // Waits up to 10 s for a lock held by another connection before a statement fails as busy.
        sqlite3_busy_timeout(db.handle(), 10'000);
        db.Exec("PRAGMA synchronous=NORMAL;");
        db.Exec(
            "CREATE TABLE IF NOT EXISTS share_targets (id INTEGER PRIMARY KEY, url TEXT NOT NULL "
            "UNIQUE, enabled INTEGER NOT NULL DEFAULT 1, last_error TEXT NOT NULL DEFAULT '');"
            "CREATE TABLE IF NOT EXISTS share_fetched (norad INTEGER NOT NULL, endpoint TEXT "
            "NOT NULL, time_ms INTEGER NOT NULL, PRIMARY KEY (norad, endpoint));");
    } catch (const std::exception& e) {
        // Any exception from opening the file or running these statements becomes the error, and
        // no outbox is returned.
        error = "The outbox in " + path + " cannot be used: " + e.what() + ".";
        return nullptr;
    }
    return box;
}

Outbox::~Outbox() {
    statements_.clear();  // before the connection
}

// statements_ is indexed by target id and grows to fit. Id 5 on an empty vector resizes it to 6,
// with slots 0 to 4 empty until used. Making a slot's statements also creates that target's table.
Outbox::TargetStatements& Outbox::StatementsOf(std::int64_t target) {
    const auto at = static_cast<std::size_t>(target);
    if (statements_.size() <= at) statements_.resize(at + 1);
    if (!statements_[at]) statements_[at] = std::make_unique<TargetStatements>(*db_, target);
    return *statements_[at];
}

// Adds the URL if it is new, since UNIQUE turns a repeat into a no-op. It then reads the id either
// way and prepares the target's table, so the target can take frames at once.
std::int64_t Outbox::Target(const std::string& url) {
    sql::Statement add(*db_, "INSERT OR IGNORE INTO share_targets (url) VALUES (?)");
    add.Bind(1, url).Step();
    sql::Statement find(*db_, "SELECT id FROM share_targets WHERE url = ?");
    find.Bind(1, url).Step();
    const std::int64_t id = find.Int(0);
    StatementsOf(id);
    return id;
}

void Outbox::SetEnabled(std::int64_t target, bool enabled) {
    sql::Statement st(*db_, "UPDATE share_targets SET enabled = ? WHERE id = ?");
    st.Bind(1, std::int64_t{enabled}).Bind(2, target).Step();
}

std::vector<TargetStatus> Outbox::Targets(std::size_t rejectionsEach) {
    std::vector<TargetStatus> targets;
    sql::Statement st(*db_, "SELECT id, url, enabled, last_error FROM share_targets ORDER BY id");
    // Only the id, URL, enabled flag and last error come from this query. The counts and the
    // rejection list are filled in below.
    while (st.Step())
        targets.push_back({st.Int(0),
                           std::string(st.Text(1)),
                           st.Int(2) != 0,
                           0,
                           0,
                           0,
                           std::string(st.Text(3)),
                           {}});
    for (auto& t : targets) {
        TargetStatements& s = StatementsOf(t.id);
        t.waiting = WaitingCount(t.id);
        s.countAll->Step();
        const std::int64_t all = s.countAll->Int(0);
        t.rejected = s.countAll->Int(1);
        s.countAll->Reset();
        // sent is derived from the other counts. With 10 rows, 3 waiting and 2 rejected, 5 were
        // sent.
        t.sent = all - t.waiting - t.rejected;
        // A value of 0 skips the list. Otherwise it holds the newest rejectionsEach rejections,
        // newest first.
        if (rejectionsEach == 0) continue;
        s.rejections->Bind(1, static_cast<std::int64_t>(rejectionsEach));
        while (s.rejections->Step())
            t.rejections.push_back({s.rejections->Int(0), s.rejections->Int(1),
                                    static_cast<long>(s.rejections->Int(2)),
                                    std::string(s.rejections->Text(3))});
        s.rejections->Reset();
    }
    return targets;
}

std::int64_t Outbox::Queue(const std::vector<std::int64_t>& targets,
                           const std::vector<OutboxFrame>& frames) {
    std::int64_t added = 0;
    // All inserts, for every target, run in one transaction.
    sql::Transaction t(*db_);
    for (const std::int64_t target : targets) {
        sql::Statement& insert = *StatementsOf(target).insert;
        for (const auto& f : frames) {
            insert.Bind(1, FrameKey(f)).Bind(2, f.station).Bind(3, f.norad).Bind(4, f.timeMs);
            insert.BindBlob(5, f.bytes);
            insert.Step();
            insert.Reset();
            // sqlite3_changes is 1 for a new row and 0 for one ignored as already queued, so added
            // counts only new rows across all targets.
            added += sqlite3_changes(db_->handle());
        }
    }
    t.Commit();
    return added;
}

// Reads up to count waiting frames, oldest first, and builds each one's SiDS body. The station
// name is parsed once per run of equal names, so rows from one station in a row reuse the
// reporter.
std::vector<WaitingFrame> Outbox::Waiting(std::int64_t target, std::size_t count) {
    sql::Statement& st = *StatementsOf(target).waiting;
    st.Bind(1, static_cast<std::int64_t>(count));
    std::vector<WaitingFrame> frames;
    std::string lastStation;
    Reporter reporter;
    reporter.version = ProgramVersion();
    while (st.Step()) {
        const std::string_view name = st.Text(1);
        if (frames.empty() || name != lastStation) {
            lastStation = std::string(name);
            const auto parsed = station::ParseStation(name);
            // A name that does not parse is sent as the station's name with no location.
            reporter.station = parsed.station ? station::Completed(*parsed.station)
                                              : station::Station{lastStation, {}, {}};
        }
        reporter.norad = st.Int(2);
        // seq is kept with the body so the sender can mark exactly that row sent or rejected.
        frames.push_back({st.Int(0), SidsBody(reporter, st.Blob(4), st.Int(3))});
    }
    // Resetting lets the cached statement be bound and run again on the next call.
    st.Reset();
    return frames;
}

std::int64_t Outbox::WaitingCount(std::int64_t target) {
    sql::Statement& st = *StatementsOf(target).countWaiting;
    st.Step();
    const std::int64_t n = st.Int(0);
    st.Reset();
    return n;
}

// State 1 takes the row out of the waiting index and out of the waiting count.
void Outbox::MarkSent(std::int64_t target, std::int64_t seq) {
    sql::Statement& st = *StatementsOf(target).sent;
    st.Bind(1, seq).Step();
    st.Reset();
}

void Outbox::MarkRejected(std::int64_t target, std::int64_t seq, long status,
                          std::string_view answer) {
    sql::Statement& st = *StatementsOf(target).rejected;
    st.Bind(1, static_cast<std::int64_t>(status)).Bind(2, answer).Bind(3, seq).Step();
    st.Reset();
}

void Outbox::NoteError(std::int64_t target, std::string_view error) {
    sql::Statement st(*db_, "UPDATE share_targets SET last_error = ? WHERE id = ?");
    st.Bind(1, error).Bind(2, target).Step();
}

std::optional<std::int64_t> Outbox::FetchedUpTo(std::int64_t norad, const std::string& endpoint) {
    sql::Statement st(*db_, "SELECT time_ms FROM share_fetched WHERE norad = ? AND endpoint = ?");
    st.Bind(1, norad).Bind(2, endpoint);
    // Gives nothing when this satellite and endpoint have never been fetched.
    if (!st.Step()) return std::nullopt;
    return st.Int(0);
}

void Outbox::SetFetchedUpTo(std::int64_t norad, const std::string& endpoint, std::int64_t timeMs) {
    // Keeps one row per satellite and endpoint. Each call replaces its time, even with an earlier
    // one.
    sql::Statement st(*db_,
                      "INSERT INTO share_fetched (norad, endpoint, time_ms) VALUES (?, ?, ?) "
                      "ON CONFLICT (norad, endpoint) DO UPDATE SET time_ms = excluded.time_ms");
    st.Bind(1, norad).Bind(2, endpoint).Bind(3, timeMs).Step();
}

}  // namespace nimbra::share
