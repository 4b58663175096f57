// Checking and reading a SiDS submission's fields.
#include "server/sids_submission.h"

#include <charconv>
#include <cmath>

#include "server/iso_time.h"
#include "station/station.h"
#include "telemetry/hex.h"

namespace nimbra::server {
namespace {

// Trims spaces at both ends and one leading '+', which from_chars would refuse. The rest must
// parse whole as a finite double: " +12.5 " gives 12.5, while "12abc" or "nan" gives nothing.
std::optional<double> ParseNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Refuses control bytes below 0x20 and DEL. Bytes of 0x80 and above pass, so UTF-8 names are
// allowed.
bool IsPrintable(std::string_view text) {
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace

// Digits are paired high nibble first, and blanks are skipped anywhere, even between the two
// digits of one byte: "A 1" gives the single byte 0xA1.
std::optional<std::string> ParseFrameHex(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 2);
    int high = -1;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        const int v = HexDigitValue(c);
        if (v < 0) return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            bytes += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    // A digit left over means the count of digits was odd.
    if (high >= 0 || bytes.empty()) return std::nullopt;
    return bytes;
}

ParsedSubmission ParseSubmission(const FormFields& fields) {
    // The last of several fields of the same name wins: the body follows the query string.
    auto field = [&](std::string_view name) -> const std::string* {
        const std::string* found = nullptr;
        for (const auto& [key, value] : fields)
            if (key == name) found = &value;
        return found;
    };
    auto fail = [](const std::string& why) {
        return ParsedSubmission{std::nullopt, "Error: " + why};
    };
    Submission s;

    // Fields are checked in a fixed order and the first failure is the answer. A submission
    // missing both noradID and frame therefore names only noradID.
    const std::string* norad = field("noradID");
    if (!norad || norad->empty()) return fail("noradID is missing");
    {
        std::int64_t id = 0;
        // from_chars takes no '+' or spaces here and must consume the whole text, so "25544 " and
        // "+25544" are refused. So are 0 and negative numbers.
        const auto [end, ec] = std::from_chars(norad->data(), norad->data() + norad->size(), id);
        if (ec != std::errc() || end != norad->data() + norad->size() || id <= 0)
            return fail("noradID is not a satellite number");
        s.noradId = id;
    }

    const std::string* source = field("source");
    if (!source || source->empty()) return fail("source is missing");
    if (source->size() > 64 || !IsPrintable(*source)) return fail("source is not a station name");
    s.source = *source;

    const std::string* timestamp = field("timestamp");
    if (!timestamp || timestamp->empty()) return fail("timestamp is missing");
    const auto ms = ParseIsoMillis(*timestamp);
    if (!ms) return fail("timestamp is not an ISO 8601 UTC time");
    s.timeMs = *ms;

    const std::string* frame = field("frame");
    if (!frame || frame->empty()) return fail("frame is missing");
    auto bytes = ParseFrameHex(*frame);
    if (!bytes) return fail("frame is not hexadecimal");
    // The limit applies to the decoded bytes: 4096 bytes is 8192 hex digits.
    if (bytes->size() > kMaxFrameBytes) return fail("frame is too long");
    s.frame = std::move(*bytes);

    // A locator that is present but empty is accepted and stored empty. For longitude and latitude
    // below, an empty field counts as absent.
    if (const std::string* locator = field("locator")) {
        if (locator->size() > 32 || !IsPrintable(*locator)) return fail("locator is malformed");
        s.locator = *locator;
    }
    if (const std::string* lon = field("longitude"); lon && !lon->empty()) {
        s.longitude = station::ParseSidsLongitude(*lon);
        if (!s.longitude) return fail("longitude is malformed");
    }
    if (const std::string* lat = field("latitude"); lat && !lat->empty()) {
        s.latitude = station::ParseSidsLatitude(*lat);
        if (!s.latitude) return fail("latitude is malformed");
    }
    struct Optional {
        const char* name;
        std::optional<double>* out;
    };
    // azimuth, elevation and fDown share one loop. Each out pointer aims into s, and an empty or
    // absent field leaves its value unset.
    for (const Optional& o : {Optional{"azimuth", &s.azimuth}, Optional{"elevation", &s.elevation},
                              Optional{"fDown", &s.fDown}}) {
        if (const std::string* text = field(o.name); text && !text->empty()) {
            *o.out = ParseNumber(*text);
            if (!*o.out) return fail(std::string(o.name) + " is not a number");
        }
    }
    // The version is optional like the locator, and an empty one is stored as empty.
    if (const std::string* version = field("version")) {
        if (version->size() > 64 || !IsPrintable(*version)) return fail("version is malformed");
        s.version = *version;
    }
    // On success error is empty, which is how callers tell the two outcomes apart.
    return {std::move(s), {}};
}

}  // namespace nimbra::server
