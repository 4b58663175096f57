// KISS capture files: cut at FEND, unescape, log and dispatch each frame. Command byte 9 marks
// a time frame, which sets the time of the frames after it and is neither logged nor decoded.
#include <algorithm>
#include <cstring>

#include "readers/capture_readers.h"
#include "readers/frame_log.h"
#include "readers/kiss_codec.h"
#include "telemetry/unix_time.h"

namespace nimbra {
namespace {

bool AllPrintableAscii(const std::uint8_t* p, std::size_t n) {
    return std::all_of(p, p + n, [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

void TimeFromKissFrame(DecoderState& s) {
    const std::size_t payload = s.FrameLength > 1 ? static_cast<std::size_t>(s.FrameLength - 1) : 0;
    const std::uint8_t* text = &s.FrameBuffer[1];
    // gr-satellites writes the reception time as 8 bytes of big-endian milliseconds since 1970
    // (UTC). Eight printable characters are still read as text, as older writers send it.
    if (payload == 8 && !AllPrintableAscii(text, 8)) {
        std::uint64_t millis = 0;
        for (int i = 0; i < 8; ++i)
            millis = (millis << 8) | text[i];
        FormatUnixMillisTo(s.FrameTime, millis);
        return;
    }
    const std::size_t stored = std::min<std::size_t>(payload, kFrameBufferLast);
    s.FrameTime.assign(reinterpret_cast<const char*>(text), std::min<std::size_t>(stored, 19));
}

void ReadKissBytes(DecoderState& s, std::string_view bytes, const LoadHooks& hooks) {
    ReserveLog(s, bytes.size() * 3 + bytes.size() / 8 + 64);
    std::string frame;
    frame.reserve(1024);
    std::size_t start = 0, sinceProgress = 0;
    for (;;) {
        const void* hit = std::memchr(bytes.data() + start, kiss::FEND, bytes.size() - start);
        if (!hit) break;  // bytes after the last FEND are an unterminated frame: dropped
        const auto end = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
        std::string_view piece = bytes.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;

        std::string_view unescaped = piece;
        if (piece.find(static_cast<char>(kiss::FESC)) != std::string_view::npos) {
            kiss::Unescape(piece, frame);
            unescaped = frame;
        }
        const auto* data = reinterpret_cast<const std::uint8_t*>(unescaped.data());
        const std::size_t size = unescaped.size();
        s.FrameLength = static_cast<int>(std::min<std::size_t>(size, 1u << 30));
        std::memcpy(s.FrameBuffer.data(), data, std::min(size, s.FrameBuffer.size()));

        if (data[0] == 9) {
            TimeFromKissFrame(s);
        } else {
            LogLineWriter line(s, static_cast<long long>(size), size);
            line.Groups(data, size);  // every byte is logged, even beyond the buffer
            line.Finish();
            DispatchFrame(s, s.FrameLength - 1);  // the command byte is not part of the frame
        }
        if (hooks.onProgress && (sinceProgress += piece.size()) >= (1u << 20)) {
            sinceProgress = 0;
            hooks.onProgress(start, bytes.size());
        }
    }
}

}  // namespace nimbra
