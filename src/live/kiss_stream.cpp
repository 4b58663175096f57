// The incremental KISS decoder: chunks of any size in, whole frames decoded as they close.
#include "live/kiss_stream.h"

#include <algorithm>
#include <cstring>

#include "readers/capture_readers.h"
#include "readers/frame_log.h"
#include "readers/kiss_codec.h"
#include "telemetry/unix_time.h"

namespace nimbra {

void AppendLogNote(DecoderState& s, std::string_view line) {
    if (s.Sink) {  // the sink takes the log in pieces: it has no limit here
        s.FrameLog += line;
        return;
    }
    if (s.FrameLogFull) return;
    if (s.FrameLog.size() + line.size() > s.FrameLogLimit) {
        s.FrameLogFull = true;
        s.FrameLog += kFrameLogFullLine;
        return;
    }
    s.FrameLog += line;
}

std::string FrameTooLongLine(std::size_t limit) {
    return "... a frame grew past " + std::to_string(limit) +
           " bytes without FEND: dropped up to the next FEND\r\n";
}

void KissStream::Feed(DecoderState& s, std::string_view bytes, std::int64_t arrivalMillis) {
    arrival_ = arrivalMillis;
    const std::size_t cap = options_.maxFrameBytes;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const void* hit = std::memchr(bytes.data() + start, kiss::FEND, bytes.size() - start);
        if (!hit) {
            Keep(s, bytes.substr(start));
            return;
        }
        const auto end = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
        std::string_view piece = bytes.substr(start, end - start);
        start = end + 1;
        if (skipping_) {  // the end of a frame already dropped
            skipping_ = false;
            continue;
        }
        if (!pending_.empty()) {
            pending_.append(piece);
            piece = pending_;
        }
        if (cap && piece.size() > cap)
            AppendLogNote(s, FrameTooLongLine(options_.maxFrameBytes));
        else
            Handle(s, piece);
        pending_.clear();
    }
}

void KissStream::Keep(DecoderState& s, std::string_view tail) {
    if (skipping_) return;
    if (options_.maxFrameBytes && pending_.size() + tail.size() > options_.maxFrameBytes) {
        AppendLogNote(s, FrameTooLongLine(options_.maxFrameBytes));
        pending_.clear();
        pending_.shrink_to_fit();
        skipping_ = true;
        return;
    }
    pending_.append(tail);
}

void KissStream::Close(DecoderState& s) {
    if (!pending_.empty() || skipping_) {
        if (!skipping_)
            AppendLogNote(s, "... the stream ended inside a frame: " +
                                 std::to_string(pending_.size()) + " bytes dropped\r\n");
        pending_.clear();
        pending_.shrink_to_fit();
    }
    skipping_ = false;
}

void KissStream::Handle(DecoderState& s, std::string_view piece) {
    if (piece.empty()) return;
    std::string_view unescaped = piece;
    if (piece.find(static_cast<char>(kiss::FESC)) != std::string_view::npos) {
        kiss::Unescape(piece, unescaped_);
        unescaped = unescaped_;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(unescaped.data());
    const std::size_t size = unescaped.size();
    s.FrameLength = static_cast<int>(std::min<std::size_t>(size, 1u << 30));
    std::memcpy(s.FrameBuffer.data(), data, std::min(size, s.FrameBuffer.size()));

    if (data[0] == 9) {
        // Its time as text is made only for a frame that is decoded: frames set aside unread
        // (the archive's own reading of a file) need the milliseconds only.
        const std::optional<std::int64_t> millis = KissTimeMillis(unescaped);
        s.SetReception(millis, TimeSource::KissTimeFrame);
        // One that holds no valid time counts as none: the frames after it are untimed (live
        // ones take their arrival time), and its bytes go to no display, recording or archive.
        haveTime_ = millis.has_value();
        timeTextDue_ = true;
        timeFrame_.assign(unescaped);
        return;
    }
    const std::string_view timeFrame = haveTime_ ? std::string_view(timeFrame_) : std::string_view();
    if (beforeDecode && !beforeDecode(KissFrame{unescaped, timeFrame, arrival_})) {
        haveTime_ = false;
        return;
    }
    if (options_.arrivalTimes && !haveTime_) {
        FormatUnixMillisTo(s.FrameTime, arrival_);
        s.SetReception(arrival_, TimeSource::LiveArrival);
    } else if (timeTextDue_) {
        TimeFromKissFrame(s, timeFrame_);  // the last time frame stays in force
        timeTextDue_ = false;
    }
    {
        LogLineWriter line(s, static_cast<long long>(size), size);
        line.Groups(data, size);  // every byte is logged, even beyond the buffer
    }
    DispatchFrame(s, s.FrameLength - 1);  // the command byte is not part of the frame
    if (onFrame) onFrame(KissFrame{unescaped, timeFrame, arrival_});
    haveTime_ = false;
}

}  // namespace nimbra
