// Reception times as the captures give them ("YYYY-MM-DD HH:MM:SS", UTC), checked and turned
// into seconds and into the time part of a picture's file name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbra {

struct ReceptionTime {
    std::string text;      // "2026-12-12 21:04:05"
    std::int64_t seconds;  // since 1970-01-01 00:00:00
};

// The time of a frame, or no value when the text is not a valid time of that form.
std::optional<ReceptionTime> ParseReceptionTime(std::string_view text);

// "20261212_210405" for "2026-12-12 21:04:05".
std::string FileNameTime(const ReceptionTime& time);

}  // namespace nimbra
