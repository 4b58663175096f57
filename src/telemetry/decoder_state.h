// Everything a load works on, in one owned object: the current frame, the record tables and
// their counters, the frame log and the image store. The window and the command-line decoder
// each own one; every test builds a fresh one.
#pragma once

#include <cstdint>
#include <string>

#include "pictures/picture_assembler.h"
#include "telemetry/field_readers.h"
#include "telemetry/frame_buffer.h"
#include "telemetry/frame_observer.h"
#include "telemetry/image_store.h"
#include "telemetry/load_sink.h"
#include "telemetry/record_table.h"

namespace nimbra {

struct DecoderState {
    DecoderState() = default;
    // A state whose tables start small (the fuzzers build one per input).
    explicit DecoderState(std::int64_t reservedRecords)
        : BeaconRecords(reservedRecords), WodRecords(reservedRecords) {}

    // The current frame and the file it comes from.
    FrameBytes FrameBuffer{};
    int FrameLength = 0;  // the KISS reader counts the command byte, the others do not
    std::string FrameTime;
    std::string CurrentFile;

    RecordTable BeaconRecords;
    RecordTable WodRecords;
    RecordCount BeaconCount;  // empty until the first load
    RecordCount WodCount;
    std::int32_t ImageFrameCount = 0;
    std::int64_t OtherFrameCount = 0;  // non-empty frames of no known length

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
