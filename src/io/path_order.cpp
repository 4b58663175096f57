// Folding a path's letter case through the C library's Unicode tables (the C.UTF-8 locale,
// whatever the user's own locale is), and ordering capture files by it.
#include "io/path_order.h"

#include <locale.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <numeric>
#include <system_error>

namespace nimbra {
namespace {

// Past every Unicode character: where a byte that is not UTF-8 sorts.
constexpr char32_t kStrayByte = 0x110000;

// The UTF-8 character at `at` and its length in bytes; no length for a byte that starts none.
std::size_t DecodeUtf8(std::string_view s, std::size_t at, char32_t& out) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        out = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t value = 0, least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1Fu, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0Fu, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > s.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(at + i) & 0x3Fu);
    }
    // Overlong forms, surrogates and values past Unicode are no characters.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    out = value;
    return length;
}

// The C.UTF-8 locale's case tables, made once; none where the system lacks it (ASCII only).
locale_t CaseTables() {
    static const locale_t tables = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return tables;
}

char32_t Fold(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    const locale_t tables = CaseTables();
    if (!tables) return c;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), tables));
}

}  // namespace

std::u32string PathOrderKey(std::string_view path) {
    std::u32string key;
    key.reserve(path.size());
    for (std::size_t at = 0; at < path.size();) {
        char32_t c = 0;
        const std::size_t length = DecodeUtf8(path, at, c);
        if (length == 0) {
            key.push_back(kStrayByte + static_cast<unsigned char>(path[at]));
            ++at;
            continue;
        }
        key.push_back(Fold(c));
        at += length;
    }
    return key;
}

std::vector<std::size_t> CaptureFileOrder(const std::vector<std::string>& paths) {
    std::vector<std::u32string> keys;
    keys.reserve(paths.size());
    for (const std::string& path : paths) {
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(path, ec);
        keys.push_back(PathOrderKey(ec ? path : full.string()));
    }
    std::vector<std::size_t> order(paths.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

void SortCaptureFiles(std::vector<std::string>& paths) {
    std::vector<std::string> sorted;
    sorted.reserve(paths.size());
    for (const std::size_t i : CaptureFileOrder(paths))
        sorted.push_back(std::move(paths[i]));
    paths = std::move(sorted);
}

}  // namespace nimbra
