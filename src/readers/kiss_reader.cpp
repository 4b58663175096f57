// KISS capture files: cut at FEND, unescape, log and dispatch each frame (through the stream
// decoder, in one piece). Command byte 9 marks a time frame, which sets the time of the frames
// after it when it holds a valid time, and is neither logged nor decoded.
#include <algorithm>

#include "live/kiss_stream.h"
#include "readers/capture_readers.h"
#include "readers/frame_log.h"
#include "telemetry/unix_time.h"

namespace nimbra {
namespace {

// A time frame's payload (after the command byte).
std::string_view PayloadOf(std::string_view timeFrame) {
    return timeFrame.empty() ? timeFrame : timeFrame.substr(1);
}

// gr-satellites writes the reception time as 8 bytes of big-endian milliseconds since 1970
// (UTC). Eight printable characters are still read as text, as older writers send it: no value.
std::optional<std::uint64_t> BinaryMillis(std::string_view payload) {
    const auto printable = [](char c) { return c >= 0x20 && c <= 0x7E; };
    if (payload.size() != 8 || std::all_of(payload.begin(), payload.end(), printable))
        return std::nullopt;
    std::uint64_t millis = 0;
    for (char c : payload)
        millis = (millis << 8) | static_cast<std::uint8_t>(c);
    return millis;
}

// The last millisecond of 9999-12-31: a binary time beyond it names no date that a time text
// can hold.
constexpr std::uint64_t kLastMillis = 253402300799999;

}  // namespace

void TimeFromKissFrame(DecoderState& s, std::string_view timeFrame) {
    // Only a valid time becomes the frames' time: any other text (control bytes, escape
    // sequences, a short or garbled time) leaves them untimed and is never shown.
    const std::string_view payload = PayloadOf(timeFrame);
    if (const auto millis = BinaryMillis(payload)) {
        if (*millis <= kLastMillis)
            FormatUnixMillisTo(s.FrameTime, *millis);
        else
            s.FrameTime.clear();
        return;
    }
    const std::string_view text = payload.substr(0, 19);
    if (ParseDateTimeMillis(text))
        s.FrameTime.assign(text);
    else
        s.FrameTime.clear();
}

std::optional<std::int64_t> KissTimeMillis(std::string_view timeFrame) {
    const std::string_view payload = PayloadOf(timeFrame);
    if (const auto millis = BinaryMillis(payload)) {
        if (*millis > kLastMillis) return std::nullopt;
        return static_cast<std::int64_t>(*millis);
    }
    return ParseDateTimeMillis(payload.substr(0, 19));
}

KissCaptureReader::KissCaptureReader(DecoderState& s, const LoadHooks& hooks, std::size_t sizeHint)
    : state_(s) {
    ReserveLog(s, sizeHint * 3 + sizeHint / 8 + 64);
    // The last time frame of the file stays in force for the frames after it; before the first
    // one, the frames have no reception time.
    s.SetReception(std::nullopt, TimeSource::None);
    if (hooks.onFrame) {
        stream_.beforeDecode = [onFrame = hooks.onFrame, &s](const KissFrame& f) {
            return onFrame({f.frame.substr(1), s.FrameMillis, s.FrameTimeSource});
        };
    }
}

void KissCaptureReader::Feed(std::string_view chunk) {
    stream_.Feed(state_, chunk);
}

void ReadKissBytes(DecoderState& s, std::string_view bytes, const LoadHooks& hooks) {
    ReadInSlices<KissCaptureReader>(s, bytes, hooks);
}

}  // namespace nimbra
