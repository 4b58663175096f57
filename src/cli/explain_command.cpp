// Writes the byte explanation of one record position for the command line.
#include "cli/explain_command.h"

#include "explain/frame_explain.h"

namespace nimbra::cli {
namespace {

// `text` padded with blanks to `width` characters (UTF-8 characters, not bytes).
std::string Padded(const std::string& text, std::size_t width) {
    // Counts only UTF-8 lead bytes and skips continuation bytes (10xxxxxx), so "°C" (3 bytes)
    // counts as 2 characters and is padded to width 4 with 2 blanks.
    std::size_t characters = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++characters;
    // Text as wide as the column or wider still gets one blank, so neighbouring columns never run
    // together.
    return characters >= width ? text + " " : text + std::string(width - characters, ' ');
}

std::string RangeText(const ByteRange& r) {
    // A range with first 4 and count 2 prints "4-5"; a count of 1 prints just "4".
    return r.count == 1 ? std::to_string(r.first)
                        : std::to_string(r.first) + "-" + std::to_string(r.first + r.count - 1);
}

void WriteRecord(const char* title, std::int64_t record, const std::string& time,
                 const char* timeOrigin, std::span<const std::uint8_t> frame, std::ostream& out) {
    out << title << " record " << record;
    if (!time.empty()) out << ", " << time;
    out << ", frame of " << frame.size() << " bytes:\n";
    for (const auto& row : HexRows(frame))
        out << "  " << row << "\n";
    out << "  " << timeOrigin << "\n";
    out << "  " << Padded("#", 4) << Padded("field", 24) << Padded("bytes", 7)
        << Padded("hex", 13) << Padded("raw", 12) << Padded("value", 20) << "conversion\n";
    for (const FieldExplanation& e : ExplainFrame(frame)) {
        // A negative parameter number prints "-" in the # column.
        out << "  " << Padded(e.parameter >= 0 ? std::to_string(e.parameter) : "-", 4)
            << Padded(e.name, 24) << Padded(RangeText(e.bytes), 7) << Padded(e.byteText, 13)
            << Padded(std::to_string(e.raw), 12) << Padded(e.valueText, 20) << e.conversion
            << "\n";
    }
}

}  // namespace

void RecordFrames::Frame(FrameKind kind, std::int64_t number,
                         std::span<const std::uint8_t> bytes) {
    // Frames of every other record number are ignored, so only that record's frames are kept.
    if (number != record_) return;
    kept_.Frame(kind, number, bytes);
    if (kind == FrameKind::Beacon) {
        // The beacon's time is copied from the decoder state as it stands when that frame is
        // delivered, and only for a beacon frame.
        beaconTime_ = state_.FrameTime;
        beaconTimeSource_ = state_.FrameTimeSource;
    }
}

bool WriteExplanation(const DecoderState& state, const RecordFrames& frames, std::ostream& out,
                      std::ostream& err) {
    const std::int64_t n = frames.Record();
    const std::int64_t beacons = state.Count(Group::Beacon), wods = state.Count(Group::Wod);
    // Only when `n` is past both counts does the call fail, and then nothing is written to `out`.
    if (n > beacons && n > wods) {
        err << "nimbra-cli: --explain " << n << ": the load has no beacon or WOD record " << n
            << " (beacon records: " << beacons << ", WOD records: " << wods << ")\n";
        return false;
    }
    // Each group is handled on its own: with n = 5, 3 beacon records and 7 WOD records, the beacon
    // part is a note and the WOD record is written in full.
    if (n <= beacons) {
        WriteRecord("Beacon", n, frames.BeaconTime(),
                    RecordTimeOrigin(false, frames.BeaconTimeSource()),
                    frames.Find(FrameKind::Beacon), out);
    } else {
        out << "Beacon record " << n << ": none, the load has " << beacons << "\n";
    }
    if (n <= wods) {
        const auto frame = frames.Find(FrameKind::Wod);
        // The WOD time is taken from the frame's own bytes through ExplainWodTime, not from a
        // reception time.
        WriteRecord("WOD", n, ExplainWodTime(frame).valueText, RecordTimeOrigin(true, {}), frame,
                    out);
    } else {
        out << "WOD record " << n << ": none, the load has " << wods << "\n";
    }
    return true;
}

}  // namespace nimbra::cli
