// The mission's frames, records, pictures, events and alerts.
#include "server/mission.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>

#include <nlohmann/json.hpp>

#include "archive/archive_load.h"
#include "output/exports.h"
#include "server/iso_time.h"
#include "server/log.h"
#include "station/station.h"
#include "telemetry/number_format.h"
#include "telemetry/unix_time.h"

namespace nimbra::server {
namespace {

using nlohmann::json;

// All JSON the mission publishes or returns goes through here. With the replace handler, bytes
// that are not UTF-8 (a station name, say) become replacement characters instead of making dump
// throw.
std::string Dump(const json& j) {
    // A station may send any bytes: invalid UTF-8 is replaced, never thrown over.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Wall-clock milliseconds since 1970; Open uses this when the caller passes no Clock.
std::int64_t SystemMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A parameter with no limits at all reads "none" whatever its band. Any band other than red or
// amber reads "green".
const char* BandText(Band band, bool limited) {
    if (!limited) return "none";
    switch (band) {
        case Band::Red:
            return "red";
        case Band::Amber:
            return "amber";
        default:
            return "green";
    }
}

const char* GroupText(Group g) {
    return g == Group::Beacon ? "beacon" : "wod";
}

// An absent time becomes JSON null rather than a formatted zero.
json Iso(const std::optional<std::int64_t>& ms) {
    return ms ? json(FormatIsoMillis(*ms)) : json(nullptr);
}

// Each missing bound is null, so the client can tell an unset bound from a bound of 0.
json LimitsJson(const ParameterLimits& l) {
    auto v = [](const std::optional<double>& d) { return d ? json(*d) : json(nullptr); };
    return {{"redLow", v(l.redLow)},
            {"amberLow", v(l.amberLow)},
            {"amberHigh", v(l.amberHigh)},
            {"redHigh", v(l.redHigh)}};
}

// Copies only the two bounds; every other ArchiveRange field keeps its default.
ArchiveRange ToArchive(const TimeRange& r) {
    ArchiveRange a;
    a.fromMs = r.fromMs;
    a.toMs = r.toMs;
    return a;
}

// The time a record is charted at: the satellite's own time for WOD, the reception otherwise.
std::optional<std::int64_t> ChartTime(Group g, const TelemetryRecord& r) {
    // A WOD record whose own time does not parse falls back to its reception time. A record with
    // neither time gets no value, and SeriesJson leaves it out.
    if (g == Group::Wod) {
        if (auto ms = ParseDateTimeMillis(r.Time.View())) return ms;
    }
    return r.Received();
}

// Decodes one frame as ReplayFrame() does, without its frame-log line: the server keeps no log,
// and formatting one per frame was most of the cost of a long series.
void DecodeOne(DecoderState& s, std::string_view frame, std::optional<std::int64_t> timeMs,
               TimeSource timeSource) {
    // Counters are reset for each frame; callers then read Count(g) == 1 to take the record this
    // frame produced.
    s.ResetCounters();
    // A frame that would not fit the buffer together with its leading byte is dropped before
    // decoding.
    if (frame.size() + 1 > s.FrameBuffer.size()) return;
    // An absent or negative time leaves FrameTime as it was.
    if (timeMs && *timeMs >= 0)
        FormatUnixMillisTo(s.FrameTime, static_cast<std::uint64_t>(*timeMs));
    s.SetReception(timeMs, timeSource);
    // The buffer holds a zero byte before the frame, so FrameLength counts that byte while
    // DispatchFrame gets the frame's own length: a 64-byte frame gives FrameLength 65 and a
    // dispatch length of 64.
    s.FrameLength = static_cast<int>(frame.size() + 1);
    s.FrameBuffer[0] = 0;
    std::memcpy(&s.FrameBuffer[1], frame.data(), frame.size());
    DispatchFrame(s, s.FrameLength - 1);
}

}  // namespace

// Null comes back with `error` set when the archive cannot be opened, is read-only, or the
// stations file beside it cannot be opened, or when replaying the archive fails.
std::unique_ptr<Mission> Mission::Open(const MissionOptions& options, std::string& error,
                                       Clock clock) {
    std::unique_ptr<Mission> m(new Mission);
    m->options_ = options;
    m->clock_ = clock ? std::move(clock) : Clock(SystemMillis);
    m->archivePath_ = options.archivePath.empty() ? DefaultArchivePath() : options.archivePath;
    m->archive_ = Archive::Open(m->archivePath_, error);
    if (!m->archive_) return nullptr;
    if (m->archive_->ReadOnly()) {
        error = m->archivePath_ + ": the archive cannot be written to";
        return nullptr;
    }
    m->stations_ = ReceptionStore::Open(ReceptionStore::PathBeside(m->archivePath_), error);
    if (!m->stations_) return nullptr;
    m->state_ = std::make_unique<DecoderState>(16);
    m->state_->Pictures.SetFolder("");
    m->state_->Images.writeFiles = false;  // the server writes no img_NNN.jpg anywhere
    m->events_.StartAfter(m->clock_() * 1000);
    // The newest records and the pictures come back from what the archive holds.
    const bool ok = m->archive_->ForEachFrame(ArchiveRange{}, [&](const StoredFrame& f) {
        // Each stored frame is replayed with live false. This rebuilds the newest records, the
        // bands and the pictures without publishing events or raising alerts, while newestFrameMs_
        // follows the latest stored time.
        m->Replay(f.bytes, f.timeMs, nullptr, false);
        if (f.timeMs && (!m->newestFrameMs_ || *f.timeMs > *m->newestFrameMs_))
            m->newestFrameMs_ = f.timeMs;
    });
    if (!ok) {
        error = m->archive_->Error();
        return nullptr;
    }
    // The silence timer starts when the mission opens, not at the newest stored frame, so after a
    // restart a full silenceMs passes before a silence alert.
    m->lastArrivalMs_ = m->clock_();
    return m;
}

Mission::~Mission() {
    // Frames ingested since the last Tick are committed when the mission is destroyed.
    Commit();
}

// When the parsed source carries no locator, the submission's valid locator fills it in, or else
// one derived from its coordinates. A source that does not parse is returned unchanged.
std::string Mission::StationName(const Submission& s) const {
    auto parsed = station::ParseStation(s.source);
    if (!parsed.station) return s.source;  // kept as sent: it is only ever shown as text
    station::Station st = *parsed.station;
    if (st.locator.empty()) {
        if (station::IsValidLocator(s.locator)) {
            st.locator = station::CanonicalLocator(s.locator);
        } else if (s.longitude && s.latitude) {
            st.locator = station::LocatorOf({*s.latitude, *s.longitude});
        }
    }
    return st.Name();
}

IngestResult Mission::Ingest(const Submission& s) {
    // The satellite check and the station name need no shared state, so they run before mutex_ is
    // taken; every later step holds it.
    if (options_.norad && s.noradId != *options_.norad)
        return {400, "Error: noradID " + std::to_string(s.noradId) +
                         " is not this mission's satellite (" + std::to_string(*options_.norad) +
                         ")"};
    const std::string name = StationName(s);
    std::lock_guard lock(mutex_);
    // The same hash ties the frame to its archive row and to its receptions in the stations file,
    // which FramesJson reads back.
    const std::int64_t hash = FrameHash(s.frame);
    const AddOutcome outcome =
        archive_->Add(ReceivedFrame{s.frame, s.timeMs, TimeSource::LiveArrival}, name, hash);
    // A failed Add answers 503 and changes nothing else: no pending count, no reception, no event.
    if (outcome == AddOutcome::Failed) {
        LogError("the archive failed: " + archive_->Error());
        return {503, "Error: the archive cannot store frames (" + archive_->Error() + ")"};
    }
    // pending_ counts frames added since the last archive commit; Commit and the archive readers
    // below set it back to 0.
    ++pending_;
    const FrameKind kind = KindOfLength(s.frame.size());
    std::string locator =
        station::IsValidLocator(s.locator) ? station::CanonicalLocator(s.locator) : std::string();
    if (locator.empty() && s.longitude && s.latitude)
        locator = station::LocatorOf({*s.latitude, *s.longitude});
    // A failing stations file is logged but does not refuse the frame, which the archive already
    // holds.
    try {
        stations_->Note(hash, kind, s.timeMs, name, locator, s.longitude, s.latitude);
    } catch (const std::exception& e) {
        LogError(std::string("the stations file failed: ") + e.what());
    }
    lastArrivalMs_ = clock_();
    // Any arrival ends a silence and withdraws the silence alert from the active list, so a later
    // gap can raise it again.
    if (silent_) {
        silent_ = false;
        activeAlerts_.erase("silence");
    }
    // newestFrameMs_ only moves forward: a frame with an older time leaves it.
    if (!newestFrameMs_ || s.timeMs > *newestFrameMs_) newestFrameMs_ = s.timeMs;
    const bool isNew = outcome == AddOutcome::New;
    // A frame event is published for repeats too, with "new" false.
    events_.Publish("frame", Dump({{"time", FormatIsoMillis(s.timeMs)},
                                   {"kind", FrameKindText(kind)},
                                   {"station", name},
                                   {"new", isNew},
                                   {"bytes", s.frame.size()}}));
    // Only a new frame is decoded. A repeat, heard by another station, adds that station once to
    // each newest record built from the same bytes.
    if (isNew) {
        Replay(s.frame, s.timeMs, &name, true);
    } else {
        for (auto& newest : newest_) {
            if (newest.any && newest.frame == s.frame &&
                std::find(newest.stations.begin(), newest.stations.end(), name) ==
                    newest.stations.end())
                newest.stations.push_back(name);
        }
    }
    // New and repeated frames both answer 201; the third field tells them apart.
    return {201, {}, isNew};
}

// Decodes one frame into the shared decoder, hands each group's record to NoteRecord and lets
// NotePictures look for picture changes. Callers hold mutex_, or are Open before the mission is
// shared.
void Mission::Replay(const std::string& bytes, std::optional<std::int64_t> timeMs,
                     const std::string* station, bool live) {
    DecoderState& s = *state_;
    DecodeOne(s, bytes, timeMs, TimeSource::LiveArrival);
    for (Group g : {Group::Beacon, Group::Wod}) {
        // A record is taken only when this frame produced exactly one of the group; a frame
        // yielding none or several leaves that group's newest record alone.
        if (s.Count(g) == 1) {
            if (const TelemetryRecord* r = s.Records(g).Find(1))
                NoteRecord(g, *r, bytes, timeMs, station, live);
        }
    }
    // Pictures are looked at only when the frame carried image data.
    if (s.ImageFrameCount > 0) NotePictures(live);
}

void Mission::NoteRecord(Group g, const TelemetryRecord& r, const std::string& bytes,
                         std::optional<std::int64_t> timeMs, const std::string* station,
                         bool live) {
    // newest_ holds one entry per group, indexed by the Group value.
    Newest& newest = newest_[static_cast<std::size_t>(g)];
    // An absent reception time counts as 0, so any timed record later replaces it.
    const std::int64_t t = timeMs.value_or(0);
    // The record shown is the one received latest: a frame received earlier than the shown one,
    // even if posted later, changes no values, bands, events or alerts. An equal time replaces it.
    if (newest.any && t < newest.timeMs) return;  // an older record, sent late
    newest.any = true;
    newest.timeMs = t;
    newest.recordTime = r.Time.Str();
    newest.frame = bytes;
    newest.stations.clear();
    if (station) newest.stations.push_back(*station);
    // Only the group's own range of parameters is copied and classified.
    const int first = g == Group::Beacon ? kFirstBeaconParameter : kFirstWodParameter;
    const int last = g == Group::Beacon ? kLastBeaconParameter : kLastWodParameter;
    json values = json::array();
    for (int p = first; p <= last; ++p) {
        const auto i = static_cast<std::size_t>(p);
        const double v = r.Value[i];
        newest.values[i] = v;
        const ParameterLimits& limits = options_.limits.For(p);
        const BandResult band = options_.limits.Classify(p, v);
        // Bands are updated during replay too, so after a restart each live record's band is
        // compared with the one the archive's last record left.
        const Band before = bands_[i];
        bands_[i] = band.band;
        // Replayed records stop here, with no values list, events or alerts.
        if (!live) continue;
        values.push_back({{"parameter", p},
                          {"value", FormatNumber(v)},
                          {"band", BandText(band.band, limits.Any())}});
        // A limit event follows each band change, back to green included. For example, amber to
        // red gives one with band "red" and was "amber".
        if (band.band != before) {
            events_.Publish("limit", Dump({{"parameter", p},
                                           {"caption", ParameterCatalogue[i].caption},
                                           {"value", FormatNumber(v)},
                                           {"band", BandText(band.band, limits.Any())},
                                           {"was", BandText(before, limits.Any())},
                                           {"time", FormatIsoMillis(t)}}));
        }
        // The red alert is keyed per parameter. It fires on entering red, is not repeated while
        // the value stays red, and is withdrawn once the value leaves red, so the next entry fires
        // again.
        const std::string key = "red:" + std::to_string(p);
        if (band.band == Band::Red && before != Band::Red) {
            Alert(key, Dump({{"kind", "red"},
                             {"parameter", p},
                             {"caption", ParameterCatalogue[i].caption},
                             {"value", FormatNumber(v)},
                             {"unit", ParameterCatalogue[i].unit},
                             {"side", SideName(band.side)},
                             {"limit", band.limit},
                             {"time", FormatIsoMillis(t)},
                             {"station", station ? *station : std::string()}}));
        } else if (band.band != Band::Red) {
            activeAlerts_.erase(key);
        }
    }
    // One record event per live record, carrying only its group's values.
    if (live) {
        events_.Publish("record", Dump({{"group", GroupText(g)},
                                        {"time", FormatIsoMillis(t)},
                                        {"recordTime", newest.recordTime},
                                        {"stations", newest.stations},
                                        {"values", values}}));
    }
}

// Compares each picture's chunk count with the count seen last time and publishes what changed.
// Callers hold mutex_.
void Mission::NotePictures(bool live) {
    const auto& pictures = state_->Pictures.Pictures();
    // The tracking vectors grow with the decoder's list; resize keeps existing entries, and new
    // pictures start at 0 chunks and not complete.
    pictureChunks_.resize(pictures.size(), 0);
    pictureComplete_.resize(pictures.size(), false);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        // A picture whose chunk count has not changed is skipped, so a frame that adds one chunk
        // publishes one picture event.
        if (p.Received() == pictureChunks_[i]) continue;
        pictureChunks_[i] = p.Received();
        const bool complete = p.Complete();
        // During replay completeness is only recorded, so a picture already complete at start-up
        // raises no alert later.
        if (!live) {
            pictureComplete_[i] = complete;
            continue;
        }
        events_.Publish("picture", Dump({{"id", i},
                                         {"time", p.TimeText()},
                                         {"summary", p.Summary()},
                                         {"received", p.Received()},
                                         {"expected", p.Expected()},
                                         {"complete", complete}}));
        // The alert fires only on the change to complete. Its empty key keeps it out of the active
        // alerts, so it is published but not listed by LatestJson.
        if (complete && !pictureComplete_[i]) {
            Alert("", Dump({{"kind", "picture"},
                            {"id", i},
                            {"time", p.TimeText()},
                            {"summary", p.Summary()}}));
        }
        pictureComplete_[i] = complete;
    }
}

// Keyed alerts stay in activeAlerts_, a repeated key replacing the text, until the code that
// raised them erases the key. Every alert is published, logged as a warning and passed to onAlert_
// when one is set. Callers hold mutex_.
void Mission::Alert(const std::string& key, const std::string& text) {
    if (!key.empty()) activeAlerts_[key] = text;
    events_.Publish("alert", text);
    LogWarning("alert " + text);
    if (onAlert_) onAlert_(text);
}

bool Mission::Commit() {
    std::lock_guard lock(mutex_);
    bool ok = true;
    // The archive is committed only when frames are pending, and pending_ goes back to 0 even when
    // the commit fails.
    if (pending_ > 0) {
        ok = archive_->Commit();
        if (!ok) LogError("the archive failed: " + archive_->Error());
        pending_ = 0;
    }
    try {
        // The stations file is committed on every call, whether or not frames are pending.
        stations_->Commit();
    } catch (const std::exception& e) {
        LogError(std::string("the stations file failed: ") + e.what());
        ok = false;
    }
    return ok;
}

// Commit takes mutex_ itself, so it must run before the lock here: std::mutex is not recursive,
// and locking first would deadlock.
void Mission::Tick() {
    Commit();
    std::lock_guard lock(mutex_);
    const std::int64_t now = clock_();
    // silent_ lets the silence alert fire once per gap until Ingest clears it. With silenceMs
    // 1800000 and the last frame 31 minutes ago, minutes reads 31.
    if (options_.silenceMs > 0 && !silent_ && now - lastArrivalMs_ >= options_.silenceMs) {
        silent_ = true;
        Alert("silence", Dump({{"kind", "silence"},
                               {"since", FormatIsoMillis(lastArrivalMs_)},
                               {"minutes", (now - lastArrivalMs_) / 60000}}));
    }
}

std::string Mission::ParametersJson() {
    std::lock_guard lock(mutex_);
    json out = json::array();
    for (int p = 0; p < kParameterCount; ++p) {
        const Parameter& par = ParameterCatalogue[static_cast<std::size_t>(p)];
        out.push_back({{"parameter", p},
                       {"caption", par.caption},
                       {"unit", par.unit},
                       {"group", GroupText(par.group)},
                       {"limits", LimitsJson(options_.limits.For(p))}});
    }
    // staleSeconds is whole seconds: staleMs 900000 gives 900.
    return Dump({{"parameters", out}, {"staleSeconds", options_.staleMs / 1000}});
}

std::string Mission::LatestJson() {
    std::lock_guard lock(mutex_);
    const std::int64_t now = clock_();
    json groups = json::object();
    for (Group g : {Group::Beacon, Group::Wod}) {
        const Newest& newest = newest_[static_cast<std::size_t>(g)];
        // A group that has never had a record is null rather than an empty object.
        if (!newest.any) {
            groups[GroupText(g)] = nullptr;
            continue;
        }
        const int first = g == Group::Beacon ? kFirstBeaconParameter : kFirstWodParameter;
        const int last = g == Group::Beacon ? kLastBeaconParameter : kLastWodParameter;
        json values = json::array();
        for (int p = first; p <= last; ++p) {
            const auto i = static_cast<std::size_t>(p);
            const ParameterLimits& limits = options_.limits.For(p);
            values.push_back({{"parameter", p},
                              {"caption", ParameterCatalogue[i].caption},
                              {"value", FormatNumber(newest.values[i])},
                              {"unit", ParameterCatalogue[i].unit},
                              {"band", BandText(bands_[i], limits.Any())}});
        }
        // ageSeconds counts from the record's reception time, or from 0 when it had none.
        groups[GroupText(g)] = {{"time", FormatIsoMillis(newest.timeMs)},
                                {"recordTime", newest.recordTime},
                                {"ageSeconds", (now - newest.timeMs) / 1000},
                                {"stations", newest.stations},
                                {"values", values}};
    }
    json alerts = json::array();
    // Alerts are kept as JSON text and parsed back so they appear as objects; exceptions are
    // turned off for the parse.
    for (const auto& [key, text] : activeAlerts_)
        alerts.push_back(json::parse(text, nullptr, false));
    // stale is true when no frame was ever stored or the newest is more than staleMs old; exactly
    // staleMs old is not yet stale.
    return Dump({{"now", FormatIsoMillis(now)},
                 {"newestFrame", Iso(newestFrameMs_)},
                 {"newestFrameAgeSeconds",
                  newestFrameMs_ ? json((now - *newestFrameMs_) / 1000) : json(nullptr)},
                 {"stale", !newestFrameMs_ || now - *newestFrameMs_ > options_.staleMs},
                 {"staleSeconds", options_.staleMs / 1000},
                 {"lastEventId", events_.LastId()},
                 {"beacon", groups["beacon"]},
                 {"wod", groups["wod"]},
                 {"alerts", alerts}});
}

// Rebuilds one parameter's history by decoding every archived frame of its group's kind in the
// range with a scratch decoder, so the live newest records and pictures are untouched.
std::string Mission::SeriesJson(int parameter, const TimeRange& range, std::size_t points) {
    const Group g = GroupOf(parameter);
    const auto i = static_cast<std::size_t>(parameter);
    const FrameKind kind = g == Group::Beacon ? FrameKind::Beacon : FrameKind::Wod;
    struct Point {
        std::int64_t t;
        double v;
    };
    std::vector<Point> all;
    {
        std::lock_guard lock(mutex_);
        // Pending frames are committed first so that the archive read includes them; pending_ is
        // reset to match.
        archive_->Commit();
        pending_ = 0;
        DecoderState scratch(16);
        // The scratch decoder collects no pictures and writes no image files.
        scratch.Pictures.SetEnabled(false);
        scratch.Images.writeFiles = false;
        archive_->ForEachFrame(ToArchive(range), [&](const StoredFrame& f) {
            if (f.kind != kind) return;
            DecodeOne(scratch, f.bytes, f.timeMs, f.timeSource);
            // The same rule as Replay: only frames that give exactly one record of the group
            // count.
            if (scratch.Count(g) != 1) return;
            const TelemetryRecord* r = scratch.Records(g).Find(1);
            if (!r) return;
            if (const auto t = ChartTime(g, *r)) all.push_back({*t, r->Value[i]});
        });
    }
    // Stable sorting keeps the archive's order among points with equal times.
    std::stable_sort(all.begin(), all.end(),
                     [](const Point& a, const Point& b) { return a.t < b.t; });
    std::vector<Point> shown;
    // At least 2 points, so that at least one bucket is formed.
    points = std::max<std::size_t>(points, 2);
    if (all.size() <= points) {
        shown = std::move(all);
    } else {
        // Min and max per bucket, in time order, so spikes survive the reduction.
        const std::size_t buckets = points / 2;
        const std::int64_t t0 = all.front().t, t1 = all.back().t;
        // The +1 keeps the newest point inside the last bucket. With t0 0, t1 999 and 5 buckets
        // the width is 200, so t 999 falls in bucket 4 and t 450 in bucket 2.
        const double width = static_cast<double>(t1 - t0 + 1) / static_cast<double>(buckets);
        std::size_t at = 0;
        while (at < all.size()) {
            // Buckets are runs of equal index over the time-sorted points; a bucket with no points
            // adds nothing.
            const auto b = static_cast<std::size_t>(static_cast<double>(all[at].t - t0) / width);
            std::size_t lo = at, hi = at, end = at;
            while (end < all.size() &&
                   static_cast<std::size_t>(static_cast<double>(all[end].t - t0) / width) == b) {
                if (all[end].v < all[lo].v) lo = end;
                if (all[end].v > all[hi].v) hi = end;
                ++end;
            }
            // The lower of the two indices is pushed first to keep time order. A bucket with one
            // point or all-equal values gives a single point, so the output has at most 2 ×
            // buckets points.
            shown.push_back(all[std::min(lo, hi)]);
            if (lo != hi) shown.push_back(all[std::max(lo, hi)]);
            at = end;
        }
    }
    json pts = json::array();
    for (const Point& p : shown)
        pts.push_back({FormatIsoMillis(p.t), p.v});
    const Parameter& par = ParameterCatalogue[i];
    // On the unreduced path `all` was moved into `shown` and is empty, so records falls back to
    // shown's size and reduced is true only when buckets were formed.
    return Dump({{"parameter", parameter},
                 {"caption", par.caption},
                 {"unit", par.unit},
                 {"from", Iso(range.fromMs)},
                 {"to", Iso(range.toMs)},
                 {"records", all.empty() ? shown.size() : all.size()},
                 {"reduced", !all.empty()},
                 {"limits", LimitsJson(options_.limits.For(parameter))},
                 {"points", pts}});
}

// Lists up to `limit` stored frames in the range with their receptions; truncated tells whether
// more exist.
std::string Mission::FramesJson(const TimeRange& range, std::size_t limit) {
    std::lock_guard lock(mutex_);
    archive_->Commit();
    pending_ = 0;
    std::vector<StoredFrame> frames;
    bool more = false;
    // The whole range is still walked after the limit is reached, only to learn whether more
    // frames exist.
    archive_->ForEachFrame(ToArchive(range), [&](const StoredFrame& f) {
        if (frames.size() < limit)
            frames.push_back(f);
        else
            more = true;
    });
    json out = json::array();
    for (const StoredFrame& f : frames) {
        json receptions = json::array();
        // Receptions are looked up by the same hash, kind and time Ingest recorded them under.
        for (const Heard& h : stations_->ReceptionsOf(FrameHash(f.bytes), f.kind, f.timeMs))
            receptions.push_back({{"station", h.station}, {"time", FormatIsoMillis(h.timeMs)}});
        if (receptions.empty()) {
            // Stored before this server heard of it: the archive's sources, without times.
            for (const SourceCount& s : archive_->SourcesOf(f.id))
                receptions.push_back({{"station", s.source}, {"time", nullptr}});
        }
        out.push_back({{"id", f.id},
                       {"time", Iso(f.timeMs)},
                       {"kind", FrameKindText(f.kind)},
                       {"bytes", f.bytes.size()},
                       {"receptions", receptions}});
    }
    return Dump({{"frames", out}, {"truncated", more}});
}

std::string Mission::StationsJson() {
    std::lock_guard lock(mutex_);
    json out = json::array();
    for (const StationRow& s : stations_->Stations()) {
        auto deg = [](const std::optional<double>& d) { return d ? json(*d) : json(nullptr); };
        out.push_back({{"station", s.name},
                       {"locator", s.locator},
                       {"longitude", deg(s.longitude)},
                       {"latitude", deg(s.latitude)},
                       {"frames", s.frames},
                       {"onlyFrames", s.onlyFrames},
                       {"first", Iso(s.firstMs)},
                       {"last", Iso(s.lastMs)}});
    }
    return Dump({{"stations", out}});
}

std::string Mission::PicturesJson() {
    std::lock_guard lock(mutex_);
    const auto& pictures = state_->Pictures.Pictures();
    json out = json::array();
    // Counting down with i-- > 0 visits the last index first and stops after 0 without wrapping
    // the unsigned index. Ids stay the decoder's indices, which the url and PictureJpeg use.
    for (std::size_t i = pictures.size(); i-- > 0;) {  // newest first
        const Picture& p = pictures[i];
        json received = json::array();
        for (const auto& [number, bytes] : p.chunks)
            received.push_back(number);
        const auto missing = p.Missing();
        out.push_back({{"id", i},
                       {"time", p.TimeText()},
                       {"summary", p.Summary()},
                       {"received", received},
                       {"missing", missing},
                       {"missingText", NumberRanges(missing)},
                       {"expected", p.Expected()},
                       {"complete", p.Complete()},
                       {"url", "/api/pictures/" + std::to_string(i) + ".jpg"}});
    }
    return Dump({{"pictures", out}});
}

// Ids are indices into the decoder's list, as PicturesJson gives them; an id past the end has no
// value.
std::optional<std::string> Mission::PictureJpeg(std::size_t id) {
    std::lock_guard lock(mutex_);
    const auto& pictures = state_->Pictures.Pictures();
    if (id >= pictures.size()) return std::nullopt;
    return pictures[id].Bytes();
}

// Loads the range into a fresh decoder with pictures off and no image files, after committing
// pending frames; a failed load gives no value.
std::optional<std::string> Mission::ExportCsv(Group group, const TimeRange& range) {
    std::lock_guard lock(mutex_);
    archive_->Commit();
    pending_ = 0;
    DecoderState state;
    state.Pictures.SetEnabled(false);
    state.Images.writeFiles = false;
    const ArchiveLoadResult loaded = LoadArchiveRange(state, *archive_, ToArchive(range), false);
    if (!loaded.ok) return std::nullopt;
    return CsvText(state, group, '.');
}

}  // namespace nimbra::server
