// Replay of stored frames through the frame log and the decoders.
#include "readers/frame_replay.h"

#include <algorithm>
#include <cstring>

#include "readers/frame_log.h"
#include "telemetry/unix_time.h"

namespace nimbra {

void ReplayFrame(DecoderState& s, std::string_view frame, std::optional<std::int64_t> timeMs,
                 TimeSource timeSource) {
    // A frame stored without a time shows none, not the time of the frame replayed before it.
    if (timeMs && *timeMs >= 0)
        FormatUnixMillisTo(s.FrameTime, static_cast<std::uint64_t>(*timeMs));
    else
        s.FrameTime.clear();
    s.SetReception(timeMs, timeSource);
    const std::size_t size = frame.size() + 1;  // with the command byte, as the KISS reader counts
    s.FrameLength = static_cast<int>(std::min<std::size_t>(size, 1u << 30));
    s.FrameBuffer[0] = 0;
    std::memcpy(&s.FrameBuffer[1], frame.data(), std::min(frame.size(), s.FrameBuffer.size() - 1));
    LogLineWriter line(s, static_cast<long long>(size), size);
    line.Group(0);
    line.Groups(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size());
    line.Finish();
    DispatchFrame(s, s.FrameLength - 1);
}

}  // namespace nimbra
