// Reading the archive: ranges of frames in reception-time order, the summary, a frame's sources.
#include <string>

#include "archive/archive.h"
#include "archive/sqlite.h"

namespace nimbra {
namespace {

void ReadFrame(const sql::Statement& st, StoredFrame& f) {
    f.id = st.Int(0);
    f.bytes.assign(st.Blob(1));
    f.timeMs = st.OptionalInt(2);
    f.timeSource = static_cast<TimeSource>(st.Int(3));
    f.kind = static_cast<FrameKind>(st.Int(4));
}

// "?N, ?N+1, ..." for the chosen sources.
std::string SourceFilter(const ArchiveRange& range, int firstParameter) {
    if (range.sources.empty()) return "";
    std::string list;
    for (std::size_t i = 0; i < range.sources.size(); ++i)
        list += (i ? ",?" : "?") + std::to_string(firstParameter + static_cast<int>(i));
    return " AND EXISTS(SELECT 1 FROM all_copies c JOIN sources s ON s.id = c.source_id"
           " WHERE c.frame_id = frames.id AND s.name IN (" +
           list + "))";
}

}  // namespace

bool Archive::ForEachFrame(const ArchiveRange& range,
                           const std::function<void(const StoredFrame&)>& each) {
    Commit();  // a load that adds while it reads sees what it has added itself
    try {
        const std::string columns = "SELECT id, bytes, time_ms, time_source, kind FROM frames";
        const std::string filter = SourceFilter(range, 3);
        auto bindSources = [&](sql::Statement& st) {
            for (std::size_t i = 0; i < range.sources.size(); ++i)
                st.Bind(3 + static_cast<int>(i), std::string_view(range.sources[i]));
        };
        StoredFrame frame;  // one buffer for every frame: no allocation per frame
        {
            sql::Statement timed(*db_, (columns + " WHERE time_ms BETWEEN ?1 AND ?2" + filter +
                                        " ORDER BY time_ms, id")
                                           .c_str());
            timed.Bind(1, range.fromMs.value_or(INT64_MIN)).Bind(2, range.toMs.value_or(INT64_MAX));
            bindSources(timed);
            while (timed.Step()) {
                ReadFrame(timed, frame);
                each(frame);
            }
        }
        if (!range.fromMs && !range.toMs) {
            sql::Statement untimed(
                *db_, (columns + " WHERE time_ms IS NULL" + filter + " ORDER BY id").c_str());
            bindSources(untimed);
            while (untimed.Step()) {
                ReadFrame(untimed, frame);
                each(frame);
            }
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
        sql::Statement span(*db_, ("SELECT min(time_ms), max(time_ms) FROM frames"
                                   " WHERE time_ms BETWEEN ?1 AND ?2" +
                                   SourceFilter(range, 3))
                                      .c_str());
        span.Bind(1, range.fromMs.value_or(INT64_MIN)).Bind(2, range.toMs.value_or(INT64_MAX));
        for (std::size_t i = 0; i < range.sources.size(); ++i)
            span.Bind(3 + static_cast<int>(i), std::string_view(range.sources[i]));
        TimeSpan result;
        if (span.Step()) {
            result.firstMs = span.OptionalInt(0);
            result.lastMs = span.OptionalInt(1);
        }
        return result;
    } catch (const sql::SqliteError& e) {
        error_ = "The archive " + path_ + " could not be read: " + e.what() + ".";
        return std::nullopt;
    }
}

std::optional<ArchiveInfo> Archive::Info() {
    Commit();
    try {
        ArchiveInfo info;
        sql::Statement kinds(*db_, "SELECT kind, count(*) FROM frames GROUP BY kind");
        while (kinds.Step()) {
            const auto k = kinds.Int(0);
            if (k >= 0 && k < 4) info.framesByKind[k] = kinds.Int(1);
        }
        sql::Statement span(*db_, "SELECT min(time_ms), max(time_ms) FROM frames");
        if (span.Step()) {
            info.firstMs = span.OptionalInt(0);
            info.lastMs = span.OptionalInt(1);
        }
        sql::Statement sources(
            *db_,
            "SELECT s.name, count(DISTINCT c.frame_id), count(*) FROM sources s"
            " JOIN all_copies c ON c.source_id = s.id GROUP BY s.id ORDER BY s.name");
        while (sources.Step())
            info.sources.push_back({std::string(sources.Text(0)), sources.Int(1), sources.Int(2)});
        return info;
    } catch (const sql::SqliteError& e) {
        error_ = "The archive " + path_ + " could not be read: " + e.what() + ".";
        return std::nullopt;
    }
}

std::vector<SourceCount> Archive::SourcesOf(std::int64_t frameId) {
    std::vector<SourceCount> out;
    try {
        sql::Statement st(
            *db_,
            "SELECT s.name, count(*) FROM all_copies c JOIN sources s ON s.id = c.source_id"
            " WHERE c.frame_id = ?1 GROUP BY s.id ORDER BY s.name");
        st.Bind(1, frameId);
        while (st.Step())
            out.push_back({std::string(st.Text(0)), 1, st.Int(1)});
    } catch (const sql::SqliteError& e) {
        error_ = "The archive " + path_ + " could not be read: " + e.what() + ".";
    }
    return out;
}

}  // namespace nimbra
