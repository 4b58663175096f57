// The mission as the server holds it: the archive every station's frames go into, the stations
// beside it, the newest beacon and WOD records with their limit bands, the pictures, and the
// events and alerts they raise. Thread-safe: the HTTP threads call it at once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "limits/limit_set.h"
#include "server/event_log.h"
#include "server/reception_store.h"
#include "server/sids_submission.h"
#include "telemetry/decoder_state.h"

namespace nimbra::server {

struct MissionOptions {
    std::string archivePath;            // empty: the default archive
    std::optional<std::int64_t> norad;  // the mission's satellite; none: every noradID
    LimitSet limits;
    // No frame for this long raises an alert (0: never).
    std::int64_t silenceMs = std::int64_t{30} * 60 * 1000;
    // The page marks values older than this as stale.
    std::int64_t staleMs = std::int64_t{15} * 60 * 1000;
};

struct IngestResult {
    int status = 201;
    std::string error;  // "Error: ..." for any other status
    bool newFrame = false;
};

// A time range of an API request (ms, UTC; either end open).
struct TimeRange {
    std::optional<std::int64_t> fromMs, toMs;
};

class Mission {
  public:
    using Clock = std::function<std::int64_t()>;  // ms since 1970, UTC
    static std::unique_ptr<Mission> Open(const MissionOptions& options, std::string& error,
                                         Clock clock = {});
    ~Mission();
    Mission(const Mission&) = delete;
    Mission& operator=(const Mission&) = delete;

    // One station's reception of a frame: into the archive (one frame, one more reception when
    // another station sent it already), the stations, and when new, the records, pictures,
    // bands, events and alerts.
    IngestResult Ingest(const Submission& submission);
    // Commits what was added; false (and a log line) when the archive failed.
    bool Commit();
    // Once a second: commits, and raises the alert for a silence.
    void Tick();

    EventLog& Events() { return events_; }
    // Every alert (a value entering red, a silence, a picture complete), as its JSON object.
    void OnAlert(std::function<void(const std::string&)> alert) { onAlert_ = std::move(alert); }

    const std::string& ArchivePath() const { return archivePath_; }

    // The API's answers (JSON texts).
    std::string ParametersJson();
    std::string LatestJson();
    std::string SeriesJson(int parameter, const TimeRange& range, std::size_t points);
    std::string FramesJson(const TimeRange& range, std::size_t limit);
    std::string StationsJson();
    std::string PicturesJson();
    std::optional<std::string> PictureJpeg(std::size_t id);
    // What nimbra-cli --csv writes for the same range of the archive (empty on a failure).
    std::optional<std::string> ExportCsv(Group group, const TimeRange& range);

  private:
    struct Newest {
        bool any = false;
        std::int64_t timeMs = 0;
        std::string recordTime;
        std::string frame;
        std::array<double, kParameterCount> values{};
        std::vector<std::string> stations;
    };

    Mission() = default;
    void Replay(const std::string& bytes, std::optional<std::int64_t> timeMs,
                const std::string* station, bool live);
    void NoteRecord(Group group, const TelemetryRecord& record, const std::string& bytes,
                    std::optional<std::int64_t> timeMs, const std::string* station, bool live);
    void NotePictures(bool live);
    void Alert(const std::string& kind, const std::string& json);
    std::string StationName(const Submission& s) const;

    std::mutex mutex_;
    MissionOptions options_;
    Clock clock_;
    std::string archivePath_;
    std::unique_ptr<Archive> archive_;
    std::unique_ptr<ReceptionStore> stations_;
    std::unique_ptr<DecoderState> state_;  // decodes one frame at a time; assembles pictures
    std::array<Newest, 2> newest_;         // by Group
    std::array<Band, kParameterCount> bands_{};
    std::optional<std::int64_t> newestFrameMs_;
    std::int64_t lastArrivalMs_ = 0;
    bool silent_ = false;
    std::vector<int> pictureChunks_;  // chunks each picture held when last told
    std::vector<bool> pictureComplete_;
    std::map<std::string, std::string> activeAlerts_;  // by key ("red:34", "silence"), JSON
    EventLog events_;
    std::function<void(const std::string&)> onAlert_;
    std::int64_t pending_ = 0;
};

}  // namespace nimbra::server
