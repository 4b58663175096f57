// Callsigns, Maidenhead locators and SiDS coordinates of a ground station.
#include "station/station.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace nimbra::station {
namespace {

bool InRange(char c, char low, char high) {
    return c >= low && c <= high;
}

// ASCII-only case mapping, independent of the C locale.
char Upper(char c) {
    return InRange(c, 'a', 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char Lower(char c) {
    return InRange(c, 'A', 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A coordinate with an optional hemisphere letter (positive, negative) or a sign.
std::optional<double> ParseCoordinate(std::string_view text, char positive, char negative,
                                      double limit) {
    if (text.empty()) return std::nullopt;
    double sign = 1;
    // The hemisphere letter is matched in either case; with one, a leading sign is refused, so
    // "-3.7W" gives nothing.
    const char last = Upper(text.back());
    if (last == positive || last == negative) {
        sign = last == negative ? -1 : 1;
        text.remove_suffix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    // std::from_chars does not accept a leading '+', so it is dropped here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The empty check catches text that was only a letter or a sign ("N", "+"), and the end check
    // catches trailing bytes such as "3.7x".
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    value *= sign;
    // from_chars reads "inf" and "nan", which isfinite then refuses; "40.5S" passes as -40.5.
    if (!std::isfinite(value) || std::abs(value) > limit) return std::nullopt;
    return value;
}

std::string FormatCoordinate(double value, char positive, char negative) {
    char text[32];
    // The magnitude with five decimals plus a letter: -3.7 gives "3.70000W"; 0 and -0.0 take the
    // positive letter.
    std::snprintf(text, sizeof text, "%.5f%c", std::abs(value), value < 0 ? negative : positive);
    return text;
}

}  // namespace

std::string Station::Name() const {
    return locator.empty() ? callsign : callsign + "-" + locator;
}

bool IsValidCallsign(std::string_view callsign) {
    if (callsign.empty() || callsign.size() > 32) return false;
    for (const char c : callsign) {
        const bool ok = InRange(c, 'A', 'Z') || InRange(c, 'a', 'z') || InRange(c, '0', '9') ||
                        c == '/' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

bool IsValidLocator(std::string_view locator) {
    if (locator.size() != 4 && locator.size() != 6) return false;
    if (!InRange(Upper(locator[0]), 'A', 'R') || !InRange(Upper(locator[1]), 'A', 'R'))
        return false;
    if (!InRange(locator[2], '0', '9') || !InRange(locator[3], '0', '9')) return false;
    return locator.size() == 4 ||
           (InRange(Lower(locator[4]), 'a', 'x') && InRange(Lower(locator[5]), 'a', 'x'));
}

std::string CanonicalLocator(std::string_view locator) {
    std::string result(locator);
    // Digits are unchanged by both mappings, so only positions 0, 1, 4 and 5 can change.
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = i < 4 ? Upper(result[i]) : Lower(result[i]);
    return result;
}

std::optional<Position> LocatorCentre(std::string_view locator) {
    if (!IsValidLocator(locator)) return std::nullopt;
    const std::string l = CanonicalLocator(locator);
    // A field is 20° x 10°, a square 2° x 1°, a subsquare 5' x 2.5'.
    double longitude = (l[0] - 'A') * 20.0 - 180 + (l[2] - '0') * 2.0;
    double latitude = (l[1] - 'A') * 10.0 - 90 + (l[3] - '0') * 1.0;
    if (l.size() == 4) return Position{latitude + 0.5, longitude + 1.0};
    longitude += (l[4] - 'a') * (2.0 / 24);
    latitude += (l[5] - 'a') * (1.0 / 24);
    return Position{latitude + 0.5 / 24, longitude + 1.0 / 24};
}

std::string LocatorOf(Position position) {
    // The east and north edges belong to the last subsquare, not to a 19th field.
    const double longitude = std::clamp(position.longitude + 180, 0.0, 360 - 1e-9);
    const double latitude = std::clamp(position.latitude + 90, 0.0, 180 - 1e-9);
    std::string l(6, ' ');
    l[0] = static_cast<char>('A' + static_cast<int>(longitude / 20));
    l[1] = static_cast<char>('A' + static_cast<int>(latitude / 10));
    // Each 20° field splits into ten 2° squares and each 10° into ten 1° rows; a 2° square holds
    // 24 subsquares, hence *12, and a 1° row holds 24, hence *24. Trace: 50.2292 N, 8.625 E gives
    // J, O, 4, 0, h (0.625*12 = 7.5) and f (0.2292*24 = 5.5), so LocatorCentre's result maps back
    // to JO40hf.
    l[2] = static_cast<char>('0' + static_cast<int>(std::fmod(longitude, 20) / 2));
    l[3] = static_cast<char>('0' + static_cast<int>(std::fmod(latitude, 10)));
    l[4] = static_cast<char>('a' + static_cast<int>(std::fmod(longitude, 2) * 12));
    l[5] = static_cast<char>('a' + static_cast<int>(std::fmod(latitude, 1) * 24));
    return l;
}

ParsedStation ParseStation(std::string_view text) {
    std::string_view callsign = text;
    std::string_view locator;
    // The last dash decides: "DL1ABC-JO40hf" splits, while "DL1ABC-ZZ99" keeps the whole text as
    // the callsign, which then fails because '-' is no callsign character.
    if (const auto dash = text.rfind('-');
        dash != std::string_view::npos && IsValidLocator(text.substr(dash + 1))) {
        callsign = text.substr(0, dash);
        locator = text.substr(dash + 1);
    }
    if (!IsValidCallsign(callsign)) {
        // Quotes at most 40 bytes of the bad text, so a long argument cannot swell the message.
        return {std::nullopt,
                "\"" + std::string(callsign.substr(0, 40)) +
                    "\" is no callsign (1 to 32 letters, digits, \"/\", \"_\" or \".\"), "
                    "give CALL or CALL-LOCATOR (e.g. DL1ABC-JO40hf)"};
    }
    Station station;
    for (const char c : callsign)
        station.callsign += Upper(c);
    // An empty locator stays empty; Completed then leaves the position unset.
    station.locator = CanonicalLocator(locator);
    return {Completed(std::move(station)), {}};
}

Station Completed(Station station) {
    // Each branch fills only a missing value, so given values are never overwritten; with neither
    // a locator nor a position, the station stays without both.
    if (station.locator.empty() && station.position) station.locator = LocatorOf(*station.position);
    if (!station.position && !station.locator.empty())
        station.position = LocatorCentre(station.locator);
    return station;
}

std::string SidsLongitude(double longitude) {
    return FormatCoordinate(longitude, 'E', 'W');
}
std::string SidsLatitude(double latitude) {
    return FormatCoordinate(latitude, 'N', 'S');
}

std::optional<double> ParseSidsLongitude(std::string_view text) {
    return ParseCoordinate(text, 'E', 'W', 180);
}
std::optional<double> ParseSidsLatitude(std::string_view text) {
    return ParseCoordinate(text, 'N', 'S', 90);
}

}  // namespace nimbra::station
