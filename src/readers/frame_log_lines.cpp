// Lines are "<length> | " and "HH " per byte: read back into bytes on the way in, written out
// with the same table and number form as the readers' LogLineWriter on the way out.
#include "readers/frame_log_lines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>

#include "readers/frame_log.h"

namespace nimbra {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// The value of each upper-case hex digit (the only form the log writes); 0xFF for any other
// character, so one OR over a line's digits tells whether all of them were digits.
constexpr auto kDigitValues = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(0xFF);
    for (std::uint8_t d = 0; d < 16; ++d)
        values[static_cast<unsigned char>(kDigits[d])] = d;
    return values;
}();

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

std::uint8_t* FrameLogLines::Room(std::size_t n) {
    if (chunks_.empty() || chunks_.back().capacity - chunks_.back().size < n) {
        const std::size_t capacity = std::max(kChunkBytes, n);
        chunks_.push_back({std::make_unique_for_overwrite<std::uint8_t[]>(capacity), 0, capacity});
    }
    return chunks_.back().data.get() + chunks_.back().size;
}

void FrameLogLines::Take(Entry& e, std::size_t n) {
    e.chunk = static_cast<std::uint32_t>(chunks_.size() - 1);
    e.offset = static_cast<std::uint32_t>(chunks_.back().size);
    chunks_.back().size += n;
    total_ += n;
}

const std::uint8_t* FrameLogLines::BytesOf(const Entry& e) const {
    return chunks_[e.chunk].data.get() + e.offset;
}

void FrameLogLines::Keep(std::string_view line) {
    if (full_) return;
    if (total_ + line.size() > limit_) {
        full_ = true;
        std::string_view note(kFrameLogFullLine);
        note.remove_suffix(2);  // its CR LF
        line = note;
    }
    Entry e{};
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
    if (usual) {
        // Every group is two upper-case digits and a space; checked for the whole line at once.
        const auto groups = static_cast<std::size_t>(last - p - 3) / 3;
        std::uint8_t* out = Room(groups);
        const auto* g = reinterpret_cast<const unsigned char*>(p + 3);
        unsigned digits = 0, spaces = 0;
        for (std::size_t k = 0; k < groups; ++k, g += 3) {
            const std::uint8_t hi = kDigitValues[g[0]], lo = kDigitValues[g[1]];
            digits |= hi | lo;
            spaces |= g[2] ^ unsigned { ' ' };
            out[k] = static_cast<std::uint8_t>(hi << 4 | lo);
        }
        usual = digits < 16 && spaces == 0;
        if (usual) {
            e.groups = static_cast<std::uint32_t>(groups);
            Take(e, groups);
        }
    }
    if (!usual) {
        std::copy(first, last, Room(line.size()));
        Take(e, line.size());
        e.text = true;
        e.length = static_cast<std::int64_t>(line.size());
    }
    lines_.push_back(e);
}

void FrameLogLines::AddNote(std::string_view utf8) {
    Entry e{};
    e.length = static_cast<std::int64_t>(utf8.size());
    e.text = e.note = true;
    std::copy(utf8.begin(), utf8.end(), Room(utf8.size()));
    Take(e, utf8.size());
    lines_.push_back(e);
}

void FrameLogLines::AppendLine(std::string& out, std::size_t i) const {
    const Entry& e = lines_[i];
    const std::uint8_t* b = BytesOf(e);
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
