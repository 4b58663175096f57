// Reading the archive: ranges of frames in reception-time order, the summary, a frame's sources.
// Every question is answered from the in-memory index; only a range's bytes are read from the
// file, batch by batch.
#include <algorithm>
#include <numeric>
#include <string>

#include "archive/archive.h"
#include "archive/sqlite.h"
#include "telemetry/unix_time.h"

namespace nimbra {
namespace {

using Reception = ArchiveIndex::Reception;

// Frames are read in pieces of this many: each batch a piece needs is read once for it.
constexpr std::size_t kPiece = 65536;

// A reception without a time matches only a range with no bounds and no spans. A timed one must
// fall inside at least one span (both ends inclusive) when spans are given, and also between
// fromMs and toMs, where an open end counts as the int64 extreme. Example: span [1000, 2000] with
// toMs 1500 and a reception at 1800 gives false, because the reception is inside the span but past
// toMs.
bool InRange(const Reception& r, const ArchiveRange& range) {
    if (!r.Time()) return !range.fromMs && !range.toMs && range.spans.empty();
    if (!range.spans.empty() &&
        std::none_of(range.spans.begin(), range.spans.end(), [&](const auto& span) {
            return r.timeMs >= span.first && r.timeMs <= span.second;
        }))
        return false;
    return r.timeMs >= range.fromMs.value_or(INT64_MIN) &&
           r.timeMs <= range.toMs.value_or(INT64_MAX);
}

// Calls `each(reception)` for the receptions of a range with a copy from one of its sources
// (all when it names none), in the order stored.
template <typename Each>
void ForEachInRange(const ArchiveIndex& index, const ArchiveRange& range,
                    const std::vector<std::string>& names, Each&& each) {
    // Every source starts out chosen when the range names none; otherwise a source is chosen only
    // when its name matches one of range.sources, so a name not in `names` picks nothing.
    std::vector<bool> chosen(names.size(), range.sources.empty());
    for (std::size_t id = 0; id < names.size(); ++id)
        for (const auto& s : range.sources)
            if (names[id] == s) chosen[id] = true;
    for (std::size_t i = 0; i < index.Size(); ++i) {
        const Reception& r = index.At(i);
        if (!InRange(r, range)) continue;
        // A reception is kept when any one of its copies comes from a chosen source; a source id
        // past the end of `chosen` counts as not chosen.
        bool from = range.sources.empty();
        if (!from)
            index.ForEachCopy(r, [&](std::uint32_t source, std::int64_t) {
                from = from || (source < chosen.size() && chosen[source]);
            });
        if (from) each(r);
    }
}

// The receptions of a range by reception time, then in the order stored; those without a
// time last.
std::vector<const Reception*> Select(const ArchiveIndex& index, const ArchiveRange& range,
                                     const std::vector<std::string>& names) {
    std::vector<const Reception*> out;
    ForEachInRange(index, range, names, [&](const Reception& r) { out.push_back(&r); });
    // The comparator puts timed receptions before untimed ones and treats two untimed ones as
    // equal, so stable_sort keeps the stored order among those and among equal times.
    std::stable_sort(out.begin(), out.end(), [](const Reception* a, const Reception* b) {
        const bool timedA = a->Time().has_value(), timedB = b->Time().has_value();
        if (!timedA || !timedB) return timedA && !timedB;
        return a->timeMs < b->timeMs;
    });
    return out;
}

}  // namespace

// Every entry is counted, but only timed ones widen firstMs and lastMs, so the span can cover
// fewer entries than `entries`.
void Damage::Note(std::optional<std::int64_t> timeMs) {
    ++entries;
    if (!timeMs) return;
    if (!firstMs || *timeMs < *firstMs) firstMs = timeMs;
    if (!lastMs || *timeMs > *lastMs) lastMs = timeMs;
}

std::string Damage::Text() const {
    auto time = [](std::int64_t ms) {
        // Negative times are clamped to 0 before the unsigned cast.
        return FormatUnixMillis(static_cast<std::uint64_t>(std::max<std::int64_t>(ms, 0)));
    };
    std::string text = std::to_string(entries) +
                       (entries == 1 ? " damaged entry" : " damaged entries") + " of the archive " +
                       (entries == 1 ? "was" : "were") + " skipped";
    // Note sets firstMs and lastMs together, so lastMs exists whenever firstMs does. A single time
    // prints once. Example: three entries at 10:00 and 10:05 give "3 damaged entries of the
    // archive were skipped (received … to …)".
    if (firstMs)
        text += " (received " + time(*firstMs) +
                (*lastMs != *firstMs ? " to " + time(*lastMs) : "") + ")";
    else
        text += " (without a reception time)";
    return text;
}

void CountCopy(std::vector<SourceCount>& sources, const std::string& source) {
    // Linear search, so each name appears once in `sources`; a new name is appended with the
    // initial counts given here, and each call adds one copy to that name's entry.
    auto at = std::find_if(sources.begin(), sources.end(),
                           [&](const SourceCount& s) { return s.source == source; });
    if (at == sources.end()) at = sources.insert(sources.end(), {source, 1, 0});
    ++at->copies;
}

void SortByName(std::vector<SourceCount>& sources) {
    std::sort(sources.begin(), sources.end(),
              [](const SourceCount& a, const SourceCount& b) { return a.source < b.source; });
}

bool Archive::ForEachFrame(const ArchiveRange& range,
                           const std::function<void(const StoredFrame&)>& each) {
    Commit();  // a load that adds while it reads sees what it has added itself
    try {
        IndexWhole();
        Refresh();
        const auto order = Select(index_, range, sourceNames_);
        sql::Statement read(*db_, "SELECT bytes FROM batches WHERE id = ?1");
        std::string piece;
        std::vector<std::size_t> byBatch;
        std::vector<std::size_t> at;  // each frame's place in `piece`
        StoredFrame frame;            // one buffer for every frame: no allocation per frame
        Damage damage = damage_;      // found while indexing, and in the bytes read here
        std::vector<bool> whole;
        // Frames go in pieces of kPiece, taken in time order. Within a piece, byBatch sorts
        // positions by frame id; a frame's batch is id / kEntriesPerBatch, so the frames of one
        // batch come together and each batch blob is fetched once per piece.
        for (std::size_t start = 0; start < order.size(); start += kPiece) {
            const std::size_t n = std::min(kPiece, order.size() - start);
            byBatch.resize(n);
            std::iota(byBatch.begin(), byBatch.end(), std::size_t{0});
            std::sort(byBatch.begin(), byBatch.end(), [&](std::size_t a, std::size_t b) {
                return order[start + a]->id < order[start + b]->id;
            });
            piece.clear();
            at.assign(n, 0);
            whole.assign(n, true);
            // -1 matches no batch id, so the first frame of a piece always reads its blob.
            std::int64_t held = -1;
            std::string_view blob;
            for (std::size_t i : byBatch) {
                const Reception& r = *order[start + i];
                if (r.Batch() != held) {
                    read.Reset();
                    read.Bind(1, r.Batch());
                    // A missing batch row gives an empty blob, so its frames come out short and
                    // are counted as damage rather than throwing.
                    blob = read.Step() ? read.Blob(0) : std::string_view();
                    held = r.Batch();
                }
                // at[i] is indexed by time-order position, so the second loop can read frames back
                // in time order even though they were gathered in batch order.
                at[i] = piece.size();
                // The offset is clamped so substr never throws; a short or changed result fails
                // the check below.
                const auto bytes =
                    blob.substr(std::min<std::size_t>(r.offset, blob.size()), r.length);
                // A frame is decoded only when its bytes still give the hash stored with them.
                whole[i] = bytes.size() == r.length && FrameHash(bytes) == r.hash;
                piece.append(bytes);
            }
            // `blob` points into the statement's current row, so every frame was copied into
            // `piece` before this Reset or the next Step.
            read.Reset();
            // Frames are handed to `each` in time order. `frame` is reused for each one, so `each`
            // must copy anything it keeps beyond the call.
            for (std::size_t i = 0; i < n; ++i) {
                const Reception& r = *order[start + i];
                if (!whole[i]) {
                    damage.Note(r.Time());
                    continue;
                }
                frame.id = r.id;
                frame.bytes.assign(piece, at[i], r.length);
                frame.timeMs = r.Time();
                frame.timeSource = r.timeSource;
                frame.kind = r.kind;
                each(frame);
            }
        }
        // Any damage makes the call return false, even though the whole frames were already passed
        // to `each`; readDamage_ keeps the count for Check.
        readDamage_ = damage;
        if (damage.Any()) {
            error_ = "The archive " + path_ + ": " + damage.Text() + ".";
            return false;
        }
        return true;
    } catch (const sql::SqliteError& e) {
        error_ = "The archive " + path_ + " could not be read: " + e.what() + ".";
        return false;
    }
}

std::optional<TimeSpan> Archive::SpanOf(const ArchiveRange& range) {
    Commit();
    try {
        IndexWhole();
        Refresh();
        TimeSpan span;  // found in one pass, nothing sorted
        // Untimed receptions are skipped, so a range holding only untimed ones gives a span with
        // neither end set; nullopt means a SQLite error.
        ForEachInRange(index_, range, sourceNames_, [&](const Reception& r) {
            if (!r.Time()) return;
            if (!span.firstMs || r.timeMs < *span.firstMs) span.firstMs = r.timeMs;
            if (!span.lastMs || r.timeMs > *span.lastMs) span.lastMs = r.timeMs;
        });
        return span;
    } catch (const sql::SqliteError& e) {
        error_ = "The archive " + path_ + " could not be read: " + e.what() + ".";
        return std::nullopt;
    }
}

std::optional<ArchiveInfo> Archive::Info() {
    Commit();
    try {
        IndexWhole();
        Refresh();
        ArchiveInfo info;
        std::vector<SourceCount> bySource(sourceNames_.size());
        // lastCounted[s] holds the last reception id counted for source s. Because a reception's
        // copies are visited together, `frames` counts each reception once per source, however
        // many copies that source sent.
        std::vector<std::int64_t> lastCounted(sourceNames_.size(), -1);
        for (std::size_t i = 0; i < index_.Size(); ++i) {
            const Reception& r = index_.At(i);
            const auto k = static_cast<int>(r.kind);
            // A kind outside 0..3 is counted in no bucket.
            if (k >= 0 && k < 4) ++info.framesByKind[k];
            if (r.Time()) {
                if (!info.firstMs || r.timeMs < *info.firstMs) info.firstMs = r.timeMs;
                if (!info.lastMs || r.timeMs > *info.lastMs) info.lastMs = r.timeMs;
            }
            index_.ForEachCopy(r, [&](std::uint32_t s, std::int64_t) {
                if (s >= bySource.size()) return;
                ++bySource[s].copies;
                if (lastCounted[s] != r.id) ++bySource[s].frames;
                lastCounted[s] = r.id;
            });
        }
        for (std::size_t s = 0; s < bySource.size(); ++s) {
            // Sources with no copies are left out of the summary.
            if (bySource[s].copies == 0) continue;
            bySource[s].source = sourceNames_[s];
            info.sources.push_back(bySource[s]);
        }
        SortByName(info.sources);
        info.damage = damage_;
        return info;
    } catch (const sql::SqliteError& e) {
        error_ = "The archive " + path_ + " could not be read: " + e.what() + ".";
        return std::nullopt;
    }
}

std::optional<TimedReceptions> Archive::Timed(const ArchiveRange& range) {
    Commit();
    try {
        IndexWhole();
        Refresh();
        TimedReceptions out;
        out.sources = sourceNames_;
        ForEachInRange(index_, range, sourceNames_, [&](const Reception& r) {
            if (!r.Time()) return;
            // copyStart is where this reception's copies begin in copySources. They are appended
            // right after it, so each reception's copies are contiguous and end where the next
            // reception's copies start.
            out.receptions.push_back(
                {r.timeMs, r.kind, static_cast<std::uint32_t>(out.copySources.size())});
            index_.ForEachCopy(
                r, [&](std::uint32_t s, std::int64_t) { out.copySources.push_back(s); });
        });
        return out;
    } catch (const sql::SqliteError& e) {
        error_ = "The archive " + path_ + " could not be read: " + e.what() + ".";
        return std::nullopt;
    }
}

std::vector<SourceCount> Archive::SourcesOf(std::int64_t frameId) {
    std::vector<SourceCount> out;
    try {
        IndexWhole();
        Refresh();
        const Reception* r = index_.Find(frameId);
        // An unknown id gives an empty list; a source id with no name is counted under an empty
        // name.
        if (!r) return out;
        index_.ForEachCopy(*r, [&](std::uint32_t s, std::int64_t) {
            CountCopy(out, s < sourceNames_.size() ? sourceNames_[s] : std::string());
        });
        SortByName(out);
    } catch (const sql::SqliteError& e) {
        // On an error, error_ is set and whatever had been counted so far is returned.
        error_ = "The archive " + path_ + " could not be read: " + e.what() + ".";
    }
    return out;
}

CheckReport Archive::Check() {
    CheckReport report;
    try {
        // Each row of SQLite's integrity check is kept as reported; a failure to run it is kept as
        // its message instead.
        sql::Statement check(*db_, "PRAGMA integrity_check");
        while (check.Step())
            report.sqlite.emplace_back(check.Text(0));
    } catch (const sql::SqliteError& e) {
        report.sqlite.emplace_back(e.what());
    }
    // ForEachFrame leaves readDamage_ as it is when SQLite throws, so it is cleared here so that
    // no earlier read's damage is reported.
    readDamage_ = {};
    std::int64_t whole = 0;
    // A false return with no damage means the read itself failed, so its error_ is reported as
    // unreadable. The entries total counts whole frames plus damaged ones.
    if (!ForEachFrame({}, [&](const StoredFrame&) { ++whole; }) && !readDamage_.Any())
        report.unreadable = error_;
    report.damage = readDamage_;
    report.entries = whole + readDamage_.entries;
    return report;
}

}  // namespace nimbra
