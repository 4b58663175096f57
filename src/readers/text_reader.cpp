// gr-satellites text dumps (GNU Radio's PDU print): a length line, hex lines of 16 bytes with
// their offset, and a closing line of asterisks per frame, with optional time lines between.
// Both print dialects are read: "pdu_length = 38" (GNU Radio 3.8) and
// "pdu length =         38 bytes" (3.9 and later). Lines of any other kind are ignored.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "readers/capture_readers.h"
#include "readers/frame_log.h"
#include "telemetry/hex.h"
#include "telemetry/unix_time.h"

namespace nimbra {
namespace {

constexpr std::string_view kEndMark = "*********************************";  // 33 asterisks

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// The decimal number a text starts with, read the tolerant way: blanks are skipped anywhere,
// reading stops at the first character that cannot continue the number, no number gives 0.
double LeadingNumber(std::string_view text) {
    std::string clean;
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
    };
    auto digits = [&] {
        for (skipBlanks(); i < text.size() && IsDigit(text[i]); skipBlanks())
            clean.push_back(text[i++]);
    };
    skipBlanks();
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) clean.push_back(text[i++]);
    digits();
    if (i < text.size() && text[i] == '.') {
        clean.push_back(text[i++]);
        digits();
    }
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
        if (j < text.size() && IsDigit(text[j])) {
            clean.push_back('e');
            clean.append(text.substr(i + 1, j - i - 1));
            i = j;
            digits();
        }
    }
    if (clean.size() > 400) return HUGE_VAL;  // far beyond any frame length
    return std::strtod(clean.c_str(), nullptr);
}

void ReadLengthLine(DecoderState& s, std::string_view line) {
    double value = line.size() > 13 ? LeadingNumber(line.substr(13)) : 0;
    value = std::nearbyint(value);  // a half goes to the even neighbour
    // A length that does not fit 16 bits leaves the previous one in place.
    if (value >= -32768 && value <= 32767) s.FrameLength = static_cast<int>(value);
}

// Where a hex line is not hex: the offset's digits before its ":" and the byte tokens of one
// or two digits are, and so is an empty token (a trailing blank) or a lone CR (a CR LF line
// end). Column 0 when all of it is hex.
std::int64_t FirstNotHex(std::string_view line) {
    std::size_t at = 0;
    const std::size_t offsetEnd = std::min(line.find(' '), line.size());
    for (; at < offsetEnd; ++at)
        if (line[at] != ':' && HexDigitValue(line[at]) < 0)
            return static_cast<std::int64_t>(at) + 1;
    for (int k = 1; k <= 16 && at < line.size(); ++k) {
        const std::size_t start = at + 1;
        std::size_t end = start;
        while (end < line.size() && line[end] != ' ')
            ++end;
        std::size_t digitsEnd = end;
        if (digitsEnd > start && line[digitsEnd - 1] == '\r' && digitsEnd == line.size())
            --digitsEnd;
        for (std::size_t i = start; i < digitsEnd; ++i)
            if (HexDigitValue(line[i]) < 0 || i - start >= 2)
                return static_cast<std::int64_t>(i) + 1;
        at = end;
    }
    return 0;
}

void ReadHexLine(DecoderState& s, std::string_view line) {
    std::size_t pos = 0;
    auto nextToken = [&](std::string_view& token) {
        if (pos > line.size()) return false;
        // Tokens are a few characters: a plain loop beats a library search per token.
        std::size_t blank = pos;
        while (blank < line.size() && line[blank] != ' ')
            ++blank;
        token = line.substr(pos, blank - pos);
        pos = blank + 1;
        return true;
    };
    std::string_view token;
    nextToken(token);
    std::string offsetText;
    for (char c : token)
        if (c != ':') offsetText.push_back(c);
    const std::int64_t offset = ParseHex(offsetText);
    if (offset == 0) s.FrameBuffer[0] = 0;
    for (int k = 1; k <= 16 && nextToken(token); ++k) {
        // Two digits are the usual token; anything else the tolerant way (an empty token or a
        // lone CR gives 0).
        const int hi = token.size() == 2 ? HexDigitValue(token[0]) : -1;
        const int lo = hi >= 0 ? HexDigitValue(token[1]) : -1;
        const std::int32_t value = lo >= 0 ? hi * 16 + lo : ParseHex(token);
        const std::int64_t index = offset + k;
        if (value >= 0 && value <= 255 && index >= 0 && index <= kFrameBufferLast)
            s.FrameBuffer[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(value);
    }
}

// The bytes of a hex line of any offset, into the frame as received (`received`): the
// decoders read the lines of offsets below 0x100 only, a frame's keepers every line.
void ReadReceivedLine(std::string_view line, std::string& received) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 8) return;
    for (std::size_t i = 0; i < colon; ++i)
        if (HexDigitValue(line[i]) < 0) return;
    auto at = static_cast<std::size_t>(ParseHex(std::string(line.substr(0, colon))));
    if (at == 0) received.clear();
    for (std::size_t i = colon + 1; i + 1 < line.size() && at < (std::size_t{1} << 24);) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        const int hi = HexDigitValue(line[i]), lo = HexDigitValue(line[i + 1]);
        if (hi < 0 || lo < 0) break;
        if (received.size() <= at) received.resize(at + 1, '\0');
        received[at++] = static_cast<char>(hi * 16 + lo);
        i += 2;
    }
}

// A frame longer than the lines the decoders read (offsets below 0x100) is handed to the
// frame hook as received.
constexpr int kDecodedLines = 0x100;

void EndFrame(DecoderState& s, const LoadHooks& hooks, std::string& received, bool notHex) {
    s.FrameNotHex = notHex;
    if (hooks.onFrame) {
        const auto proper =
            static_cast<std::size_t>(std::clamp(s.FrameLength, 0, kFrameBufferLast));
        std::string_view bytes(reinterpret_cast<const char*>(&s.FrameBuffer[1]), proper);
        if (s.FrameLength > kDecodedLines) {
            received.resize(static_cast<std::size_t>(s.FrameLength), '\0');
            bytes = received;
        }
        const bool decode = hooks.onFrame({bytes, s.FrameMillis, s.FrameTimeSource});
        received.clear();
        if (!decode) return;
    }
    // The log shows FrameBuffer(0) to FrameBuffer(FrameLength): the 00 of the command byte's
    // place first. A length beyond the buffer logs what the buffer holds.
    const int last = std::min(s.FrameLength, kFrameBufferLast);
    const std::size_t groups = last >= 0 ? static_cast<std::size_t>(last) + 1 : 0;
    LogLineWriter line(s, s.FrameLength, groups);
    line.Groups(s.FrameBuffer.data(), groups);
    line.Finish();
    DispatchFrame(s, s.FrameLength);
}

}  // namespace

TextCaptureReader::TextCaptureReader(DecoderState& s, const LoadHooks& hooks, std::size_t sizeHint)
    : state_(s), hooks_(hooks) {
    ReserveLog(s, sizeHint + 64);
    s.SetReception(std::nullopt, TimeSource::None);  // until the file's first time line
    s.NotHex = {};
}

void TextCaptureReader::Feed(std::string_view chunk) {
    for (;;) {
        const void* lf = std::memchr(chunk.data(), '\n', chunk.size());
        if (!lf) break;
        const auto end = static_cast<std::size_t>(static_cast<const char*>(lf) - chunk.data());
        if (partial_.empty()) {
            Line(chunk.substr(0, end));
        } else {  // a line the previous chunk began
            partial_.append(chunk.substr(0, end));
            Line(partial_);
            partial_.clear();
        }
        chunk.remove_prefix(end + 1);
    }
    partial_.append(chunk);
}

void TextCaptureReader::Finish() {
    Line(partial_);  // the piece after the last LF is handled as well
    partial_.clear();
    if (state_.NotHex.count > 0)
        AppendLogNote(state_,
                      "... " +
                          NotHexSummary(state_.SourceNames[state_.CurrentSource], state_.NotHex) +
                          "\r\n");
}

void TextCaptureReader::Line(std::string_view line) {
    DecoderState& s = state_;
    ++lineNumber_;
    if (line.find("pdu_length") != std::string_view::npos ||
        line.find("pdu length") != std::string_view::npos)
        ReadLengthLine(s, line);
    if (line.size() >= 14 && line[0] == '2' && line[1] == '0' && line[13] == ':') {
        s.FrameTime.assign(line.substr(0, 19));
        s.SetReception(ParseDateTimeMillis(s.FrameTime), TimeSource::TextTimeLine);
    }
    if (line.size() >= 2 && line[0] == '0' && line[1] == '0') {
        ReadHexLine(s, line);
        if (const std::int64_t column = FirstNotHex(line); column > 0) {
            s.NotHex.Add({lineNumber_, column, line[static_cast<std::size_t>(column - 1)]});
            frameNotHex_ = true;
        }
    }
    if (hooks_.onFrame) ReadReceivedLine(line, received_);
    if (line.find(kEndMark) != std::string_view::npos) {
        EndFrame(s, hooks_, received_, frameNotHex_);
        frameNotHex_ = false;
    }
}

void ReadTextBytes(DecoderState& s, std::string_view text, const LoadHooks& hooks) {
    ReadInSlices<TextCaptureReader>(s, text, hooks);
}

}  // namespace nimbra
