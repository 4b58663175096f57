// The server's record of which station heard which frame.
#include "server/reception_store.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "archive/duplicate_rule.h"
#include "archive/sqlite.h"

namespace nimbra::server {
namespace {

// `stations` on a frame is a capped count: 0 means none, 1 means only `only_station`, and 2 means
// two or more. The reception key includes the time, so one station may hold several rows for one
// frame.
constexpr const char* kSchema = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
CREATE TABLE IF NOT EXISTS frame(
  id INTEGER PRIMARY KEY, hash INTEGER NOT NULL, kind INTEGER NOT NULL, time_ms INTEGER NOT NULL,
  stations INTEGER NOT NULL, only_station INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS frame_by_hash ON frame(hash);
CREATE TABLE IF NOT EXISTS station(
  id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, locator TEXT NOT NULL,
  longitude_e6 INTEGER, latitude_e6 INTEGER, frames INTEGER NOT NULL, only_frames INTEGER NOT NULL,
  first_ms INTEGER, last_ms INTEGER);
CREATE TABLE IF NOT EXISTS reception(
  frame INTEGER NOT NULL, station INTEGER NOT NULL, time_ms INTEGER NOT NULL,
  PRIMARY KEY(frame, station, time_ms)) WITHOUT ROWID;
)sql";

// Coordinates are stored as integer millionths of a degree, so 12.345678 becomes 12345678. An
// absent value stays NULL.
std::optional<std::int64_t> Micro(std::optional<double> degrees) {
    if (!degrees) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(*degrees * 1e6));
}

std::optional<double> Degrees(const sql::Statement& s, int column) {
    const auto v = s.OptionalInt(column);
    if (!v) return std::nullopt;
    return static_cast<double>(*v) / 1e6;
}

}  // namespace

// The extension is replaced, so "data/a.sqlite" becomes "data/a.stations.sqlite". A path without
// an extension gets the suffix appended.
std::string ReceptionStore::PathBeside(const std::string& archivePath) {
    std::filesystem::path p(archivePath);
    p.replace_extension(".stations.sqlite");
    return p.string();
}

// Any failure while opening, creating the schema, preparing or loading yields nullptr and "path:
// message" in `error`. The partly built store is discarded.
std::unique_ptr<ReceptionStore> ReceptionStore::Open(const std::string& path, std::string& error) {
    std::unique_ptr<ReceptionStore> store(new ReceptionStore);
    try {
        store->db_ =
            std::make_unique<sql::Database>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // Another connection holding a lock makes calls wait up to 5 s instead of failing at once.
        sqlite3_busy_timeout(store->db_->handle(), 5000);
        store->db_->Exec(kSchema);
        auto& db = *store->db_;
        store->findFrame_ = std::make_unique<sql::Statement>(
            db, "SELECT id, kind, time_ms, stations, only_station FROM frame WHERE hash = ?");
        store->insertFrame_ = std::make_unique<sql::Statement>(
            db, "INSERT INTO frame(hash, kind, time_ms, stations, only_station) VALUES(?,?,?,0,0)");
        store->updateFrame_ = std::make_unique<sql::Statement>(
            db,
            "UPDATE frame SET time_ms = min(time_ms, ?), stations = ?, only_station = ? "
            "WHERE id = ?");
        store->findReception_ = std::make_unique<sql::Statement>(
            db, "SELECT 1 FROM reception WHERE frame = ? AND station = ? LIMIT 1");
        store->insertReception_ = std::make_unique<sql::Statement>(
            db, "INSERT OR IGNORE INTO reception(frame, station, time_ms) VALUES(?,?,?)");
        store->insertStation_ = std::make_unique<sql::Statement>(
            db, "INSERT INTO station(name, locator, frames, only_frames) VALUES(?, '', 0, 0)");
        store->updateStation_ = std::make_unique<sql::Statement>(
            db,
            "UPDATE station SET locator = ?, longitude_e6 = ?, latitude_e6 = ?, frames = ?, "
            "only_frames = ?, first_ms = ?, last_ms = ? WHERE id = ?");
        store->receptionsOf_ = std::make_unique<sql::Statement>(
            db, "SELECT station, time_ms FROM reception WHERE frame = ? ORDER BY time_ms");
        // The in-memory station rows and the id-to-name map are filled from the file. Later counts
        // are kept in memory and written back row by row.
        sql::Statement all(db,
                           "SELECT id, name, locator, longitude_e6, latitude_e6, frames, "
                           "only_frames, first_ms, last_ms FROM station");
        while (all.Step()) {
            StationRow row;
            row.id = all.Int(0);
            row.name = all.Text(1);
            row.locator = all.Text(2);
            row.longitude = Degrees(all, 3);
            row.latitude = Degrees(all, 4);
            row.frames = all.Int(5);
            row.onlyFrames = all.Int(6);
            row.firstMs = all.OptionalInt(7);
            row.lastMs = all.OptionalInt(8);
            store->stationNames_[row.id] = row.name;
            store->stations_[row.name] = row;
        }
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return nullptr;
    }
    return store;
}

// The still-open batch is committed here. Destructors must not throw, so an error is swallowed.
ReceptionStore::~ReceptionStore() {
    try {
        Commit();
    } catch (const std::exception&) {
        // The last receptions are lost with the file's fault; the archive keeps the frames.
    }
}

// Writes are batched: one transaction stays open across calls to Note until Commit ends it.
void ReceptionStore::Begin() {
    if (!open_) open_ = std::make_unique<sql::Transaction>(*db_);
}

void ReceptionStore::Commit() {
    if (!open_) return;
    // `open_` is emptied before committing, so even if Commit throws, the next Begin opens a fresh
    // transaction.
    auto t = std::move(open_);
    t->Commit();
}

// Different frames can share a hash, so each row with the hash is checked. Rows of another kind
// are skipped, and the first whose stored time the duplicate rule treats as the same reception
// wins. The counters are copied out only for that match.
std::optional<std::int64_t> ReceptionStore::FindFrame(std::int64_t hash, FrameKind kind,
                                                      std::int64_t timeMs, std::int64_t* stations,
                                                      std::int64_t* only) {
    findFrame_->Reset();
    findFrame_->Bind(1, hash);
    std::optional<std::int64_t> found;
    while (findFrame_->Step()) {
        if (findFrame_->Int(1) != static_cast<std::int64_t>(kind)) continue;
        if (SameReception(kind, findFrame_->Int(2), timeMs)) {
            found = findFrame_->Int(0);
            if (stations) *stations = findFrame_->Int(3);
            if (only) *only = findFrame_->Int(4);
            break;
        }
    }
    findFrame_->Reset();
    return found;
}

// A new name gets a row with an empty locator and zero counters. Its id is then recorded in both
// maps, and the returned reference stays valid when the map grows.
StationRow& ReceptionStore::StationFor(const std::string& name) {
    auto it = stations_.find(name);
    if (it != stations_.end()) return it->second;
    insertStation_->Reset();
    insertStation_->Bind(1, std::string_view(name));
    insertStation_->Step();
    insertStation_->Reset();
    StationRow row;
    row.id = sqlite3_last_insert_rowid(db_->handle());
    row.name = name;
    stationNames_[row.id] = name;
    return stations_.emplace(name, row).first->second;
}

void ReceptionStore::SaveStation(const StationRow& row) {
    auto& u = *updateStation_;
    u.Reset();
    u.Bind(1, std::string_view(row.locator))
        .Bind(2, Micro(row.longitude))
        .Bind(3, Micro(row.latitude))
        .Bind(4, row.frames)
        .Bind(5, row.onlyFrames)
        .Bind(6, row.firstMs)
        .Bind(7, row.lastMs)
        .Bind(8, row.id);
    u.Step();
    u.Reset();
}

// The reception is recorded first on the station row, then on the frame and the reception table.
// All of this happens inside the open batch.
void ReceptionStore::Note(std::int64_t hash, FrameKind kind, std::int64_t timeMs,
                          const std::string& station, const std::string& locator,
                          std::optional<double> longitude, std::optional<double> latitude) {
    Begin();
    StationRow& me = StationFor(station);
    // An empty locator or a missing coordinate keeps what the station sent before.
    if (!locator.empty()) me.locator = locator;
    if (longitude) me.longitude = longitude;
    if (latitude) me.latitude = latitude;
    // The station's first and last times widen to include this reception.
    me.firstMs = me.firstMs ? std::min(*me.firstMs, timeMs) : timeMs;
    me.lastMs = me.lastMs ? std::max(*me.lastMs, timeMs) : timeMs;

    std::int64_t stations = 0, only = 0;
    auto frame = FindFrame(hash, kind, timeMs, &stations, &only);
    // With no matching frame, a new row is inserted with zero stations. The counters then start
    // from 0 below.
    if (!frame) {
        insertFrame_->Reset();
        insertFrame_->Bind(1, hash).Bind(2, static_cast<std::int64_t>(kind)).Bind(3, timeMs);
        insertFrame_->Step();
        insertFrame_->Reset();
        frame = sqlite3_last_insert_rowid(db_->handle());
    }
    findReception_->Reset();
    findReception_->Bind(1, *frame).Bind(2, me.id);
    // The check ignores the time, so a station repeating a frame at another time adds a reception
    // row without counting the frame again.
    const bool heardBefore = findReception_->Step();
    findReception_->Reset();
    if (!heardBefore) {
        ++me.frames;
        // The first station becomes the sole hearer. When a second, different station hears the
        // frame, the count goes to 2, and the first station loses one sole frame. Beyond two
        // nothing changes, and `only` keeps the first id.
        if (stations == 0) {
            stations = 1;
            only = me.id;
            ++me.onlyFrames;
        } else if (stations == 1 && only != me.id) {
            stations = 2;
            if (auto name = stationNames_.find(only); name != stationNames_.end()) {
                StationRow& other = stations_[name->second];
                --other.onlyFrames;
                SaveStation(other);
            }
        }
    }
    // The frame's time only moves earlier, because the SQL keeps min(time_ms, ?).
    updateFrame_->Reset();
    updateFrame_->Bind(1, timeMs).Bind(2, stations).Bind(3, only).Bind(4, *frame);
    updateFrame_->Step();
    updateFrame_->Reset();
    // An identical station-and-time reception is ignored, so resubmitting is harmless.
    insertReception_->Reset();
    insertReception_->Bind(1, *frame).Bind(2, me.id).Bind(3, timeMs);
    insertReception_->Step();
    insertReception_->Reset();
    SaveStation(me);
}

std::vector<Heard> ReceptionStore::ReceptionsOf(std::int64_t hash, FrameKind kind,
                                                std::optional<std::int64_t> timeMs) {
    std::vector<Heard> heard;
    // Without a time, 0 is passed to the duplicate rule when matching a frame.
    const auto frame = FindFrame(hash, kind, timeMs.value_or(0), nullptr, nullptr);
    if (!frame) return heard;
    receptionsOf_->Reset();
    receptionsOf_->Bind(1, *frame);
    while (receptionsOf_->Step()) {
        // An id missing from the name map yields an empty station name rather than skipping the
        // reception.
        const auto name = stationNames_.find(receptionsOf_->Int(0));
        heard.push_back(
            {name == stationNames_.end() ? std::string() : name->second, receptionsOf_->Int(1)});
    }
    receptionsOf_->Reset();
    return heard;
}

// The returned rows are copies, sorted by name.
std::vector<StationRow> ReceptionStore::Stations() const {
    std::vector<StationRow> rows;
    for (const auto& [name, row] : stations_)
        rows.push_back(row);
    std::sort(rows.begin(), rows.end(),
              [](const StationRow& a, const StationRow& b) { return a.name < b.name; });
    return rows;
}

}  // namespace nimbra::server
