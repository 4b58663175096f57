// The SiDS telemetry report as SatNOGS DB and mission servers accept it: one frame with its
// reception time, the satellite and the station that received it, as a form-encoded POST body.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "station/station.h"

namespace nimbra::share {

// The frame's bytes as upper-case hex without separators: {0x0a, 0xff} -> "0AFF".
std::string UpperHex(std::string_view bytes);

// "YYYY-MM-DDTHH:MM:SS.mmmZ" (UTC), the milliseconds written even when they are 0.
std::string SidsTimestamp(std::int64_t timeMs);

// Percent-encoding of a form value (application/x-www-form-urlencoded): letters, digits and
// "-._~" stay, a blank becomes "+", every other byte "%XX".
std::string FormEncode(std::string_view text);

// The program's version, as reports and requests name it.
const char* ProgramVersion();

// Who reports: the station (its callsign the source, its position the coordinates), the
// satellite's NORAD number and the program's version.
struct Reporter {
    station::Station station;
    std::int64_t norad = 0;
    std::string version;
};

// The POST body of one frame received at `timeMs`: noradID, source, timestamp, frame,
// locator=longLat, longitude, latitude, version. A station without a position sends no
// coordinates (locator, longitude and latitude are left out).
std::string SidsBody(const Reporter& reporter, std::string_view frame, std::int64_t timeMs);

}  // namespace nimbra::share
