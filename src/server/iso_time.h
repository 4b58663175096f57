// UTC times as the API and SiDS write them: ISO 8601 with a "Z".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbra::server {

// "2026-12-12T21:04:05.123Z", "2026-12-12T21:04:05Z", and gr-satellites' form without seconds
// when its clock's microseconds are 0, "2026-12-12T21:04Z". Up to six decimals of the second
// (kept to the millisecond); a space may stand for "T"; "+00:00" for "Z"; the zone may be left
// out (UTC is meant). Also a bare date "2026-12-12" (its midnight). No value for anything else,
// an impossible date, or a time before 1970.
std::optional<std::int64_t> ParseIsoMillis(std::string_view text);

// "2026-12-12T21:04:05.123Z" (always with milliseconds).
std::string FormatIsoMillis(std::int64_t ms);

}  // namespace nimbra::server
