// One SiDS telemetry submission, as SatNOGS DB accepts it: the fields a station posts to
// /api/telemetry/ checked and read into values, or the answer naming the field that is wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/form_parser.h"

namespace nimbra::server {

struct Submission {
    std::int64_t noradId = 0;
    std::string source;  // the station's name as it sends it (callsign, often CALL-LOCATOR)
    std::int64_t timeMs = 0;
    std::string frame;    // the frame's bytes
    std::string locator;  // as sent ("longLat" from gr-satellites), may be empty
    std::optional<double> longitude, latitude;  // degrees, east and north positive
    std::optional<double> azimuth, elevation, fDown;
    std::string version;
};

struct ParsedSubmission {
    std::optional<Submission> submission;
    std::string error;  // "Error: ..." naming the field, when submission is empty
};

// The fields of the query string and of the form body together (gr-satellites sends both; a
// field in the body wins). Frames longer than this many bytes are refused.
inline constexpr std::size_t kMaxFrameBytes = 4096;
ParsedSubmission ParseSubmission(const FormFields& fields);

// The hex text of a frame, spaces (and other blanks) allowed between digits; no value for an
// odd number of digits, a character that is no hex digit, or an empty frame.
std::optional<std::string> ParseFrameHex(std::string_view text);

}  // namespace nimbra::server
