// Everything a load works on, in one owned object: the current frame, the record tables and
// their counters, the frame log and the image store. The window and the command-line decoder
// each own one; every test builds a fresh one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pictures/picture_assembler.h"
#include "telemetry/field_readers.h"
#include "telemetry/frame_buffer.h"
#include "telemetry/frame_observer.h"
#include "telemetry/image_store.h"
#include "telemetry/load_sink.h"
#include "telemetry/not_hex.h"
#include "telemetry/record_table.h"
#include "telemetry/time_source.h"

namespace nimbra {

struct DecoderState {
    DecoderState() = default;
    // A state whose tables start small (the fuzzers build one per input).
    explicit DecoderState(std::int64_t reservedRecords)
        : BeaconRecords(Group::Beacon, reservedRecords), WodRecords(Group::Wod, reservedRecords) {}

    // The current frame and the file it comes from.
    FrameBytes FrameBuffer{};
    int FrameLength = 0;  // the KISS reader counts the command byte, the others do not
    std::string FrameTime;
    std::string CurrentFile;
    // The current frame's reception time as its reader found it (ms since 1970, UTC; none when
    // unknown) and where that time came from.
    std::optional<std::int64_t> FrameMillis;
    TimeSource FrameTimeSource = TimeSource::None;

    // What records came from: capture file paths and live servers, each once; a record keeps
    // the index of its own. Index 0 is the empty name of frames of no named source.
    std::vector<std::string> SourceNames{std::string()};
    std::uint32_t CurrentSource = 0;

    RecordTable BeaconRecords{Group::Beacon};
    RecordTable WodRecords{Group::Wod};
    RecordCount BeaconCount;  // empty until the first load
    RecordCount WodCount;
    std::int32_t ImageFrameCount = 0;
    std::int64_t OtherFrameCount = 0;  // non-empty frames of no known length
    // The current file's lines of hex that is not hex (each text reader starts it afresh), and
    // whether the current frame was read from such hex: decoded as always, it is no
    // reception to keep in the archive.
    NotHexLines NotHex;
    bool FrameNotHex = false;

    // One line per frame logged, CR LF ended; never cleared, every load appends. The log is a
    // view for the operator kept for the whole run: at its limit it ends with a note and grows
    // no more (frames are still decoded), so a huge or hostile capture cannot exhaust memory.
    std::string FrameLog;
    std::size_t FrameLogLimit = std::size_t{256} << 20;
    bool FrameLogFull = false;

    ImageStore Images;
    // The sound assembly of the same chunks, one file per picture (no files without a folder).
    PictureAssembler Pictures;

    // A streamed load: each record and the log go to the sink as they are made, the log has no
    // limit (it is not held here) and the tables keep only what is asked of them. None: the
    // whole load is kept here, as the window needs it.
    LoadSink* Sink = nullptr;

    // Receives every decoded frame's bytes (none: nobody keeps them).
    FrameObserver* Frames = nullptr;

    // Shows the field helpers' bad-range message (a message box in the window).
    Notifier notify;

    // The frames from now on come from `name` (a capture file path, a live server).
    void BeginSource(std::string_view name) {
        auto it = std::find(SourceNames.begin(), SourceNames.end(), name);
        if (it == SourceNames.end()) it = SourceNames.insert(SourceNames.end(), std::string(name));
        CurrentSource = static_cast<std::uint32_t>(it - SourceNames.begin());
    }
    // The reception time of the frames from now on, until a reader finds another.
    void SetReception(std::optional<std::int64_t> ms, TimeSource source) {
        FrameMillis = ms;
        FrameTimeSource = ms ? source : TimeSource::None;
    }
    // The name of the source a record came from ("" when none was named).
    std::string_view SourceNameOf(const TelemetryRecord& r) const {
        return r.Source < SourceNames.size() ? std::string_view(SourceNames[r.Source])
                                             : std::string_view();
    }
    // Stamps a record just decoded from FrameBuffer with what it came from: its frame bytes,
    // reception time, source and place in the load.
    void KeepOrigin(TelemetryRecord& r, std::int64_t position) const {
        const auto frame = r.FrameBytes();
        std::copy_n(FrameBuffer.begin() + 1, frame.size(), frame.begin());
        r.ReceivedMs = FrameMillis.value_or(TelemetryRecord::kNoTime);
        r.TimeFrom = FrameTimeSource;
        r.Source = CurrentSource;
        r.Position = position;
    }

    // What an open command does before its files: the counters restart, the tables do not.
    void ResetCounters() {
        BeaconCount = 0;
        WodCount = 0;
        ImageFrameCount = 0;
        OtherFrameCount = 0;
    }
    // Every frame handled since the counters restarted, whatever its length.
    std::int64_t FrameCount() const {
        return Count(Group::Beacon) + Count(Group::Wod) + ImageFrameCount + OtherFrameCount;
    }

    const RecordTable& Records(Group g) const {
        return g == Group::Beacon ? BeaconRecords : WodRecords;
    }
    std::int64_t Count(Group g) const {
        return CountOf(g == Group::Beacon ? BeaconCount : WodCount);
    }
    // Record n of a group if it belongs to the current load (1 <= n <= count), else nullptr.
    const TelemetryRecord* ValidRecord(Group g, std::int64_t n) const {
        return n >= 1 && n <= Count(g) ? Records(g).Find(n) : nullptr;
    }
};

// Sends the frame in FrameBuffer to the decoder of its frame-proper length (38 beacon, 96 WOD,
// 138 image); any other length is only logged by the reader.
void DispatchFrame(DecoderState& state, int frameProperLength);

void DecodeBeacon(DecoderState& state);
void DecodeWod(DecoderState& state);
void DecodeImageFrame(DecoderState& state);

}  // namespace nimbra
