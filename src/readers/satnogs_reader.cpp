// SatNOGS frame exports: "YYYY-MM-DD HH:MM:SS|HEX" per line, newest first. The lines are
// handled from the last to the first, so records come out oldest first.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "readers/capture_readers.h"
#include "readers/frame_log.h"
#include "telemetry/hex.h"
#include "telemetry/unix_time.h"

namespace nimbra {
namespace {

std::string_view WithoutCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The byte two digits spell: both digits give hi * 16 + lo, a digit and a non-digit the first
// one's value, a non-digit first 0.
std::uint8_t PairValue(char first, char second) {
    const int hi = HexDigitValue(first), lo = HexDigitValue(second);
    if (hi < 0) return 0;
    return static_cast<std::uint8_t>(lo >= 0 ? hi * 16 + lo : hi);
}

bool HoldsText(std::string_view piece) {
    return piece.find_first_not_of(" \t\r") != std::string_view::npos;
}

// Where a line's frame is not hex: its first character that is no hex digit (column from 1),
// or column 0 for a line with text but no frame at all. A blank line is no claim: none.
std::optional<std::int64_t> FirstNotHex(std::string_view piece, std::string_view hex) {
    const auto* bad =
        std::find_if(hex.begin(), hex.end(), [](char c) { return HexDigitValue(c) < 0; });
    if (bad != hex.end()) return 21 + (bad - hex.begin());
    if (hex.empty() && HoldsText(piece)) return 0;
    return std::nullopt;
}

}  // namespace

void ReadSatnogsBytes(DecoderState& s, std::string_view text, const LoadHooks& hooks) {
    // Lines end with CR LF as exported, or with LF alone once an editor on Linux has saved them.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) break;
        pieces.push_back(WithoutCr(text.substr(start, lf - start)));
        start = lf + 1;
    }
    // A last line saved without its line end is read too; an empty or blank rest is no frame.
    if (const std::string_view rest = WithoutCr(text.substr(start)); HoldsText(rest))
        pieces.push_back(rest);
    ReserveLog(s, text.size() * 3 / 2 + pieces.size() * 16);
    s.NotHex = {};
    // Found from the last line to the first: the first lines of the file are found last, so
    // the latest found are kept.
    std::vector<NotHexLine> notHex;
    std::int64_t notHexCount = 0;

    std::size_t sinceProgress = 0;
    std::string whole;
    for (std::size_t n = pieces.size(); n-- > 0;) {
        const std::string_view piece = pieces[n];
        if (hooks.onCsvLine) hooks.onCsvLine(static_cast<std::int64_t>(n));

        s.FrameTime.assign(piece.substr(0, 19));
        const std::optional<std::int64_t> timeMs = ParseDateTimeMillis(s.FrameTime);
        s.SetReception(timeMs, TimeSource::SatnogsLine);
        const std::string_view hex = piece.size() > 20 ? piece.substr(20) : std::string_view();
        // Half the digits, a half to the even neighbour: 77 digits give 38, so do 75.
        const auto length =
            static_cast<long long>(std::nearbyint(static_cast<double>(hex.size()) / 2));
        s.FrameLength = static_cast<int>(std::min<long long>(length, 1 << 30));

        const auto stored = static_cast<std::size_t>(std::min<long long>(length, kFrameBufferLast));
        // Two digits per byte; the single last digit of an odd count is a byte of its own.
        const std::size_t pairs = std::min(stored, hex.size() / 2);
        for (std::size_t i = 1; i <= pairs; ++i)
            s.FrameBuffer[i] = PairValue(hex[2 * i - 2], hex[2 * i - 1]);
        if (stored > pairs) {
            const int hi = HexDigitValue(hex[2 * pairs]);
            s.FrameBuffer[pairs + 1] = hi >= 0 ? static_cast<std::uint8_t>(hi) : 0;
        }
        const auto bad = FirstNotHex(piece, hex);
        if (bad) {
            ++notHexCount;
            notHex.push_back({static_cast<std::int64_t>(n) + 1, *bad,
                              *bad > 0 ? piece[static_cast<std::size_t>(*bad - 1)] : '\0'});
            if (notHex.size() > NotHexLines::kKept) notHex.erase(notHex.begin());
        }
        s.FrameNotHex = bad.has_value();
        std::string_view received(reinterpret_cast<const char*>(&s.FrameBuffer[1]), stored);
        if (hooks.onFrame && static_cast<std::size_t>(length) > stored) {
            // Longer than the buffer: the frame as received, for those who keep it.
            whole.assign(received);
            for (std::size_t i = stored + 1; i <= static_cast<std::size_t>(length); ++i) {
                if (2 * i <= hex.size()) {
                    whole.push_back(static_cast<char>(PairValue(hex[2 * i - 2], hex[2 * i - 1])));
                } else if (2 * i - 2 < hex.size()) {
                    const int hi = HexDigitValue(hex[2 * i - 2]);
                    whole.push_back(static_cast<char>(hi >= 0 ? hi : 0));
                }
            }
            received = whole;
        }
        if (!hooks.onFrame || hooks.onFrame({received, timeMs, TimeSource::SatnogsLine})) {
            LogLineWriter line(s, length, stored + 2);
            line.Group(0);  // the reader has no command byte: the log shows "00 00 " in its place
            line.Group(0);
            line.Groups(&s.FrameBuffer[1], stored);
            line.Finish();
            DispatchFrame(s, s.FrameLength);
        }

        if (hooks.onProgress && (sinceProgress += piece.size()) >= (1u << 20)) {
            sinceProgress = 0;
            hooks.onProgress(text.size() - static_cast<std::size_t>(piece.data() - text.data()),
                             text.size());
        }
    }
    s.FrameNotHex = false;
    s.NotHex.count = notHexCount;
    s.NotHex.first.assign(notHex.rbegin(), notHex.rend());
    if (s.NotHex.count > 0)
        AppendLogNote(s, "... " + NotHexSummary(s.SourceNames[s.CurrentSource], s.NotHex) + "\r\n");
}

}  // namespace nimbra
