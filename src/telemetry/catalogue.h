// The 65 telemetry parameters: group, caption, unit and whether the option button carries the
// Shift-click hint; and the seven X/Y/Z triples charted together.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace nimbra {

inline constexpr int kParameterCount = 65;
inline constexpr int kFirstBeaconParameter = 0, kLastBeaconParameter = 22;
inline constexpr int kFirstWodParameter = 23, kLastWodParameter = 64;

enum class Group { Beacon, Wod };

struct Parameter {
    Group group;
    std::string_view caption;
    std::string_view unit;  // UTF-8 ("°C", "µT"); empty when the parameter has no unit
    bool hint;
};

inline constexpr const char* kXyzHint = "If you press Shift and Click you can see XYZ-Graphs";

// Indexed by parameter number; a parameter is always identified by number, since twelve
// captions stand in both groups.
extern const std::array<Parameter, kParameterCount> ParameterCatalogue;

inline Group GroupOf(int index) {
    return index <= kLastBeaconParameter ? Group::Beacon : Group::Wod;
}

struct XyzTriple {
    int x, y, z;
};
extern const std::array<XyzTriple, 7> XyzTriples;
// The triple `index` belongs to, if any.
std::optional<XyzTriple> FindXyzTriple(int index);

// Output files are written one byte per character in an 8-bit code page, where the degree and
// micro signs are the single bytes 0xB0 and 0xB5: converts UTF-8 text to those bytes (any other
// character beyond Latin-1 becomes '?').
std::string ToLatin1(std::string_view utf8);

}  // namespace nimbra
