// The KISS decoder as a stream: fed byte chunks of any size, split anywhere, it cuts, unescapes,
// logs and dispatches frames exactly as one pass over the same bytes would. The capture file
// reader and the live sessions both decode through it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "telemetry/decoder_state.h"

namespace nimbra {

// One data frame, handed over after it was logged and decoded.
struct KissFrame {
    std::string_view frame;      // unescaped, KISS command byte first
    std::string_view timeFrame;  // the time frame (command byte 9 first) sent since the previous
                                 // data frame, unescaped; empty when there was none
    std::int64_t arrivalMillis;  // when the chunk that ended the frame arrived (ms since 1970)
};

struct KissStreamOptions {
    // A data frame with no time frame since the previous data frame takes its arrival time
    // (live sessions); otherwise the last time frame stays in force (capture files).
    bool arrivalTimes = false;
    // A frame that grows past this many bytes without a FEND is dropped with one log line and
    // decoding resumes at the next FEND; 0 means no limit.
    std::size_t maxFrameBytes = 0;
};

// The bound live sessions use, so a server sending no FEND cannot exhaust memory.
inline constexpr std::size_t kLiveMaxFrameBytes = 100000;

// The log line for a frame dropped at `limit` bytes: it names the limit in force.
std::string FrameTooLongLine(std::size_t limit);

class KissStream {
  public:
    explicit KissStream(KissStreamOptions options = {}) : options_(options) {}

    // Decodes every frame the bytes complete; an unfinished frame waits for the next chunk.
    void Feed(DecoderState& state, std::string_view bytes, std::int64_t arrivalMillis = 0);

    // The byte stream ended (the connection closed): an unfinished frame is dropped with a log
    // line, and the next chunk starts afresh.
    void Close(DecoderState& state);

    // Bytes of the unfinished frame held so far.
    std::size_t Pending() const { return pending_.size(); }

    // Called with each data frame before it is logged and decoded; false skips both (filters,
    // such as a load that sets duplicate copies aside). Its time is not yet in the state.
    std::function<bool(const KissFrame&)> beforeDecode;
    // Called after each data frame was decoded (displays, recordings and archives attach here).
    std::function<void(const KissFrame&)> onFrame;

  private:
    void Handle(DecoderState& state, std::string_view piece);
    void Keep(DecoderState& state, std::string_view tail);

    KissStreamOptions options_;
    std::string pending_;    // raw bytes of the unfinished frame
    bool skipping_ = false;  // an over-long frame is being dropped up to its FEND
    std::string unescaped_;
    std::string timeFrame_;     // the last time frame, unescaped
    bool haveTime_ = false;     // a time frame came since the previous data frame
    bool timeTextDue_ = false;  // the last time frame's text is not in the state yet
    std::int64_t arrival_ = 0;
};

// Appends a note line to the frame log, ending the log first if the line would pass its limit.
void AppendLogNote(DecoderState& state, std::string_view line);

}  // namespace nimbra
