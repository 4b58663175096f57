// Lines are "<length> | " and "HH " per byte: read back into bytes on the way in, written out
// with the same table and number form as the readers' LogLineWriter on the way out.
#include "readers/frame_log_lines.h"

#include <charconv>

#include "readers/frame_log.h"
#include "telemetry/hex.h"

namespace nimbra {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

void FrameLogLines::Log(std::string& pending) {
    std::size_t start = 0;
    while (start < pending.size()) {
        std::size_t end = pending.find("\r\n", start);
        if (end == std::string::npos) end = pending.size();
        Keep(std::string_view(pending).substr(start, end - start));
        start = end + 2;
    }
    pending.clear();
}

void FrameLogLines::Keep(std::string_view line) {
    if (full_) return;
    if (bytes_.size() + line.size() > limit_) {
        full_ = true;
        std::string_view note(kFrameLogFullLine);
        note.remove_suffix(2);  // its CR LF
        line = note;
    }
    Entry e{bytes_.size(), 0, 0, false};
    const char* const first = line.data();
    const char* const last = first + line.size();
    auto [p, ec] = std::from_chars(first, last, e.length);
    bool usual = ec == std::errc() && last - p >= 3 && p[0] == ' ' && p[1] == '|' && p[2] == ' ' &&
                 (last - p - 3) % 3 == 0 && !full_;
    if (usual) {
        // The number must come back as it stands ("007" or "+7" would not).
        char again[24];
        const auto r = std::to_chars(again, again + sizeof again, e.length);
        usual = std::string_view(again, static_cast<std::size_t>(r.ptr - again)) ==
                std::string_view(first, static_cast<std::size_t>(p - first));
    }
    const std::size_t mark = bytes_.size();
    if (usual) {
        for (const char* g = p + 3; g < last; g += 3) {
            const int hi = HexDigitValue(g[0]), lo = HexDigitValue(g[1]);
            if (hi < 0 || lo < 0 || g[2] != ' ' || kDigits[hi] != g[0] || kDigits[lo] != g[1]) {
                usual = false;
                break;
            }
            bytes_.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
    }
    if (usual) {
        e.groups = static_cast<std::uint32_t>(bytes_.size() - mark);
    } else {
        bytes_.resize(mark);
        bytes_.insert(bytes_.end(), first, last);
        e.text = true;
        e.length = static_cast<std::int64_t>(line.size());
    }
    lines_.push_back(e);
}

void FrameLogLines::AddNote(std::string_view utf8) {
    Entry e{bytes_.size(), static_cast<std::int64_t>(utf8.size()), 0, true, true};
    bytes_.insert(bytes_.end(), utf8.begin(), utf8.end());
    lines_.push_back(e);
}

void FrameLogLines::AppendLine(std::string& out, std::size_t i) const {
    const Entry& e = lines_[i];
    const auto* b = bytes_.data() + e.start;
    if (e.text) {
        out.append(reinterpret_cast<const char*>(b), static_cast<std::size_t>(e.length));
        return;
    }
    char number[24];
    const auto r = std::to_chars(number, number + sizeof number, e.length);
    out.append(number, r.ptr);
    out += " | ";
    const std::size_t at = out.size();
    out.resize(at + 3 * std::size_t{e.groups});
    char* p = out.data() + at;
    for (std::uint32_t k = 0; k < e.groups; ++k, p += 3) {
        p[0] = kDigits[b[k] >> 4];
        p[1] = kDigits[b[k] & 15];
        p[2] = ' ';
    }
}

std::size_t FrameLogLines::LineSize(std::size_t i) const {
    const Entry& e = lines_[i];
    if (e.text) return static_cast<std::size_t>(e.length);
    char number[24];
    const auto r = std::to_chars(number, number + sizeof number, e.length);
    return static_cast<std::size_t>(r.ptr - number) + 3 + 3 * std::size_t{e.groups};
}

std::string FrameLogLines::Line(std::size_t i) const {
    std::string out;
    AppendLine(out, i);
    return out;
}

std::string FrameLogLines::Text() const {
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        AppendLine(out, i);
        out += "\r\n";
    }
    return out;
}

}  // namespace nimbra
