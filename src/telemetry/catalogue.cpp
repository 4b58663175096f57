// Fixed data of the parameter catalogue.
#include "telemetry/catalogue.h"

namespace nimbra {
namespace {
// The short aliases keep two rows to a source line.
constexpr auto B = Group::Beacon;
constexpr auto W = Group::Wod;
// The escapes keep the source ASCII; ToLatin1 later writes these UTF-8 units as the single bytes
// 0xB0 and 0xB5.
constexpr std::string_view kDegC = "\u00B0C";
constexpr std::string_view kMicroT = "\u00B5T";
}  // namespace

// Row order is the parameter number: 23 beacon rows (0..22), then 42 WOD rows (23..64). The
// initializer also compiles with fewer than 65 rows, the rest becoming empty Beacon entries, so an
// inserted or dropped row shifts every later number and the triples below.
const std::array<Parameter, kParameterCount> ParameterCatalogue = {{
    {B, "Beacon Count", "", false},      {B, "Solar 0 Volt", "V", false},
    {B, "Solar 1 Volt", "V", false},     {B, "Solar 2 Volt", "V", false},
    {B, "EPS Temp 0", kDegC, false},     {B, "EPS Temp 1", kDegC, false},
    {B, "EPS Temp 2", kDegC, false},     {B, "EPS Temp 3", kDegC, false},
    {B, "EPS Boot Cause", "", false},    {B, "EPS Batt Mode", "", false},
    {B, "Solar Curr", "mA", false},      {B, "Sys In Curr", "mA", false},
    {B, "Batt Voltage", "V", false},     {B, "Radio PA Temp", kDegC, false},
    {B, "TX Count", "", false},          {B, "RX Count", "", false},
    {B, "OBC Temp 0", kDegC, false},     {B, "OBC Temp 1", kDegC, false},
    {B, "Ang Velo Mag", "deg/s", true},  {B, "Mag X", kMicroT, true},
    {B, "Mag Y", kMicroT, true},         {B, "Mag Z", kMicroT, true},
    {B, "Main Axis Rot", "", false},     {W, "Solar 0 Volt", "V", false},
    {W, "Solar 1 Volt", "V", false},     {W, "Solar 2 Volt", "V", false},
    {W, "Sol Reg Temp 0", kDegC, false}, {W, "Sol Reg Temp 1", kDegC, false},
    {W, "Sol Reg Temp 2", kDegC, false}, {W, "Battery Temp", kDegC, false},
    {W, "Boot Cause", "", false},        {W, "Battery Mode", "", false},
    {W, "Solar Curr", "", false},  // unlike the beacon's "Solar Curr", no unit
    {W, "System Curr", "mA", false},     {W, "Battery Volt", "V", false},
    {W, "EPS Boot Count", "", false},    {W, "Radio PA Temp", kDegC, false},
    {W, "TX Count", "", false},          {W, "RX Count", "", false},
    {W, "RX RF Power", "dBm", false},    {W, "RF Error", "", false},
    {W, "Radio Boot Cnt", "", false},    {W, "OBC Temp 0", kDegC, false},
    {W, "OBC Temp 1", kDegC, false},     {W, "Gyro X", "deg/s", true},
    {W, "Gyro Y", "deg/s", true},        {W, "Gyro Z", "deg/s", true},
    {W, "Mag X", kMicroT, true},         {W, "Mag Y", kMicroT, true},
    {W, "Mag Z", kMicroT, true},         {W, "Solar Curr 0", "", false},
    {W, "Solar Curr 1", "", false},      {W, "Solar Curr 2", "", false},
    {W, "Solar Temp +X", kDegC, false},  {W, "Solar Temp +Y", kDegC, false},
    {W, "Solar Temp -X", kDegC, true},   {W, "Solar Temp -Y", kDegC, true},
    {W, "Solar Temp +Z", kDegC, true},   {W, "Solar Temp -Z", kDegC, true},
    {W, "Sun Sensor +X", "mA", true},    {W, "Sun Sensor +Y", "mA", true},
    {W, "Sun Sensor -X", "mA", true},    {W, "Sun Sensor -Y", "mA", true},
    {W, "Sun Sensor +Z", "mA", true},    {W, "Sun Sensor -Z", "mA", true},
}};

// The hints do not follow these exactly: 18 has a hint but no triple, 53 and 54 the reverse.
const std::array<XyzTriple, 7> XyzTriples = {{
    {19, 20, 21},
    {44, 45, 46},
    {47, 48, 49},
    {53, 54, 57},
    {55, 56, 58},
    {59, 60, 63},
    {61, 62, 64},
}};

// Linear scan over the seven triples. Their indices are all distinct, so at most one matches, and
// any axis returns all three; for example, 48 (WOD Mag Y) gives {47, 48, 49}.
std::optional<XyzTriple> FindXyzTriple(int index) {
    for (const auto& t : XyzTriples)
        if (index == t.x || index == t.y || index == t.z) return t;
    return std::nullopt;
}

std::string ToLatin1(std::string_view utf8) {
    std::string out;
    // Each output byte consumes at least one input byte, so the input size bounds the output.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            auto next = static_cast<unsigned char>(utf8[++i]);
            out.push_back(static_cast<char>(((c & 0x03) << 6) | (next & 0x3F)));
        } else {
            // Skip the continuation bytes of a character that has no Latin-1 byte.
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80)
                ++i;
            // Any other lead byte, a stray continuation byte, or a C2/C3 at the very end gives one
            // '?'; "€" (E2 82 AC) is skipped whole.
            out.push_back('?');
        }
    }
    return out;
}

}  // namespace nimbra
