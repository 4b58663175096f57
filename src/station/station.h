// A ground station's identity: its callsign, Maidenhead locator and position. It names where a
// frame was received (the archive's provenance) and who shares it with the network (SiDS).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nimbra::station {

struct Position {
    double latitude = 0;   // degrees, north positive, -90 to 90
    double longitude = 0;  // degrees, east positive, -180 to 180
};

struct Station {
    std::string callsign;  // upper case, e.g. "DL1ABC" or "DL1ABC/P"
    std::string locator;   // "JO40" or "JO40hf", empty when unknown
    std::optional<Position> position;

    // The station's name as a provenance and as SatNOGS DB's observer field: "CALL-LOCATOR",
    // or the callsign alone when the locator is unknown.
    std::string Name() const;
};

// A callsign: 1 to 32 letters, digits and "/", "_", "." (no blanks, no control bytes).
bool IsValidCallsign(std::string_view callsign);

// A Maidenhead locator of 4 or 6 characters ("JO40", "JO40hf"), in either letter case.
bool IsValidLocator(std::string_view locator);

// The locator in its usual letter case: field letters upper, subsquare letters lower.
std::string CanonicalLocator(std::string_view locator);

// The centre of the locator's square (or subsquare); nothing for an invalid locator.
std::optional<Position> LocatorCentre(std::string_view locator);

// The 6-character locator of a position.
std::string LocatorOf(Position position);

struct ParsedStation {
    std::optional<Station> station;
    std::string error;  // why the text names no station, when station is empty
};

// "CALL" or "CALL-LOCATOR" (as given to --station and as SatNOGS DB's observers are written).
// The text after the last "-" is the locator when it is one; otherwise the whole text is the
// callsign. With a locator, the position is its square's centre.
ParsedStation ParseStation(std::string_view text);

// Completes a station from what is known: a position gives the locator when none is given, a
// locator gives its square's centre when no position is given.
Station Completed(Station station);

// SiDS coordinates: "8.95564E", "49.73145N" (five decimals, hemisphere letter, no sign).
std::string SidsLongitude(double longitude);
std::string SidsLatitude(double latitude);

// Reads a SiDS coordinate: "8.95564E" / "3.7W" / "49.7N" / "40.5S" or signed degrees "-3.7".
// Nothing when the text is not one, or lies outside -90..90 (latitude) / -180..180 (longitude).
std::optional<double> ParseSidsLongitude(std::string_view text);
std::optional<double> ParseSidsLatitude(std::string_view text);

}  // namespace nimbra::station
