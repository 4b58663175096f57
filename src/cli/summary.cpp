// The run summary as text lines and as JSON (nlohmann-json).
#include "cli/summary.h"

#include <nlohmann/json.hpp>

namespace nimbra::cli {

// Four fixed lines from the four fixed counts, each ending in a line end; moreCounts are left out
// of the text.
std::string CountsText(const RunSummary& s) {
    return "Beacons: " + std::to_string(s.beacon) + "\nWOD: " + std::to_string(s.wod) +
           "\nImage: " + std::to_string(s.image) + "\nOther: " + std::to_string(s.other) + "\n";
}

std::string NotHexText(const RunSummary& s) {
    std::string text;
    // Only files with at least one line of hex that is not hex add a line, so a run without any
    // returns an empty string.
    for (const auto& f : s.files)
        if (f.notHex.count > 0) text += "Not hex: " + NotHexSummary(f.path, f.notHex) + "\n";
    return text;
}

std::string SummaryJson(const RunSummary& s, const nlohmann::json* limitAlerts) {
    // An ordered_json keeps keys in the order they are set, so "counts" comes first, then "limits"
    // when given, then "files" and the rest.
    nlohmann::ordered_json j;
    j["counts"] = {{"beacon", s.beacon}, {"wod", s.wod}, {"image", s.image}, {"other", s.other}};
    for (const auto& [name, count] : s.moreCounts)
        j["counts"][name] = count;
    if (limitAlerts) j["limits"] = *limitAlerts;
    // Set to an empty array first, so a run that read no files still gives "files": [] rather than
    // null.
    j["files"] = nlohmann::ordered_json::array();
    for (const auto& f : s.files) {
        nlohmann::ordered_json file = {{"path", f.path}, {"kind", f.kind}, {"frames", f.frames}};
        if (!f.error.empty()) file["error"] = f.error;
        if (f.notHex.count > 0) {
            nlohmann::ordered_json first = nlohmann::ordered_json::array();
            for (const NotHexLine& l : f.notHex.first) {
                nlohmann::ordered_json line = {{"line", l.line}, {"column", l.column}};
                // The character itself when printable, else its byte as 0x1B; none for "no hex".
                if (l.column > 0) {
                    const auto byte = static_cast<unsigned char>(l.character);
                    line["character"] = byte >= 0x20 && byte < 0x7F ? std::string(1, l.character)
                                                                    : CharacterText(l.character);
                }
                first.push_back(line);
            }
            file["not_hex"] = {{"lines", f.notHex.count}, {"first", first}};
        }
        j["files"].push_back(file);
    }
    j["outputs"] = s.outputs;
    j["skipped"] = s.skipped;
    j["errors"] = s.errors;
    // True only when nothing went wrong; the skipped notes do not count against it.
    j["ok"] = s.errors.empty();
    // Paths are bytes, not always UTF-8: replace what is not, rather than fail.
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace nimbra::cli
