// The SiDS report's fields written as SatNOGS DB reads them.
#include "share/sids.h"

#include <cstdio>

#include "telemetry/unix_time.h"

namespace nimbra::share {

const char* ProgramVersion() {
    return NIMBRA_VERSION;
}

// Writes two uppercase digits per byte, high digit first: the byte 0x3C gives "3C", and no bytes
// give "".
std::string UpperHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(bytes.size() * 2, '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[2 * i] = kDigits[b >> 4];
        out[2 * i + 1] = kDigits[b & 0xF];
    }
    return out;
}

std::string SidsTimestamp(std::int64_t timeMs) {
    // Floor division: a time before 1970 keeps its milliseconds positive.
    std::int64_t seconds = timeMs / 1000, millis = timeMs % 1000;
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    // A time that UnixTimeToDate cannot convert is written from a default DateTime instead of
    // failing.
    const auto t = UnixTimeToDate(static_cast<double>(seconds)).value_or(DateTime{});
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, static_cast<int>(millis));
    return text;
}

// Letters, digits and "-._~" are kept as they are, a space becomes '+', and every other byte
// becomes %XX in uppercase, so ':' gives "%3A" and each byte of a multibyte character is escaped
// on its own.
std::string FormEncode(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            b == '-' || b == '.' || b == '_' || b == '~') {
            out += c;
        } else if (b == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kDigits[b >> 4];
            out += kDigits[b & 0xF];
        }
    }
    return out;
}

// The fields are written in a fixed order. The locator fields are added only when the station's
// position is known, and the callsign, time and version are form-encoded while the frame is sent
// as uppercase hex.
std::string SidsBody(const Reporter& reporter, std::string_view frame, std::int64_t timeMs) {
    std::string body = "noradID=" + std::to_string(reporter.norad);
    body += "&source=" + FormEncode(reporter.station.callsign);
    body += "&timestamp=" + FormEncode(SidsTimestamp(timeMs));
    body += "&frame=" + UpperHex(frame);
    if (reporter.station.position) {
        body += "&locator=longLat";
        body += "&longitude=" + station::SidsLongitude(reporter.station.position->longitude);
        body += "&latitude=" + station::SidsLatitude(reporter.station.position->latitude);
    }
    body += "&version=" + FormEncode(reporter.version);
    return body;
}

}  // namespace nimbra::share
