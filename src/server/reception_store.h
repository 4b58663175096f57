// The stations beside the archive: which station received which frame and when, with each
// station's locator and counts, kept in an SQLite file of the server's own next to the archive
// (the archive's own file is left as it is). Frames are matched by the archive's duplicate rule.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "telemetry/frame_kind.h"

namespace nimbra::sql {
class Database;
class Statement;
class Transaction;
}  // namespace nimbra::sql

namespace nimbra::server {

struct StationRow {
    std::int64_t id = 0;
    std::string name, locator;
    std::optional<double> longitude, latitude;
    std::int64_t frames = 0;      // distinct frames it received
    std::int64_t onlyFrames = 0;  // frames no other station received
    std::optional<std::int64_t> firstMs, lastMs;
};

struct Heard {
    std::string station;
    std::int64_t timeMs = 0;
};

class ReceptionStore {
  public:
    // "DIR/archive.sqlite" gives "DIR/archive.stations.sqlite".
    static std::string PathBeside(const std::string& archivePath);
    static std::unique_ptr<ReceptionStore> Open(const std::string& path, std::string& error);
    ~ReceptionStore();

    // Notes that `station` received the frame (its archive hash and kind) at `timeMs`.
    void Note(std::int64_t hash, FrameKind kind, std::int64_t timeMs, const std::string& station,
              const std::string& locator, std::optional<double> longitude,
              std::optional<double> latitude);
    void Commit();

    // The receptions of the frame stored with this hash, kind and reception time (the
    // archive's duplicate rule), by time.
    std::vector<Heard> ReceptionsOf(std::int64_t hash, FrameKind kind,
                                    std::optional<std::int64_t> timeMs);
    // Every station, by name.
    std::vector<StationRow> Stations() const;

  private:
    ReceptionStore() = default;
    std::optional<std::int64_t> FindFrame(std::int64_t hash, FrameKind kind, std::int64_t timeMs,
                                          std::int64_t* stations, std::int64_t* only);
    StationRow& StationFor(const std::string& name);
    void SaveStation(const StationRow& row);
    void Begin();

    std::unique_ptr<sql::Database> db_;
    std::unique_ptr<sql::Transaction> open_;
    std::unique_ptr<sql::Statement> findFrame_, insertFrame_, updateFrame_, findReception_,
        insertReception_, insertStation_, updateStation_, receptionsOf_;
    std::unordered_map<std::string, StationRow> stations_;
    std::unordered_map<std::int64_t, std::string> stationNames_;
};

}  // namespace nimbra::server
