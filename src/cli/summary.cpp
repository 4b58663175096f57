// The run summary as text lines and as JSON (nlohmann-json).
#include "cli/summary.h"

#include <nlohmann/json.hpp>

namespace nimbra::cli {

std::string CountsText(const RunSummary& s) {
    return "Beacons: " + std::to_string(s.beacon) + "\nWOD: " + std::to_string(s.wod) +
           "\nImage: " + std::to_string(s.image) + "\nOther: " + std::to_string(s.other) + "\n";
}

std::string SummaryJson(const RunSummary& s, const nlohmann::json* limitAlerts) {
    nlohmann::ordered_json j;
    j["counts"] = {{"beacon", s.beacon}, {"wod", s.wod}, {"image", s.image}, {"other", s.other}};
    for (const auto& [name, count] : s.moreCounts)
        j["counts"][name] = count;
    if (limitAlerts) j["limits"] = *limitAlerts;
    j["files"] = nlohmann::ordered_json::array();
    for (const auto& f : s.files) {
        nlohmann::ordered_json file = {{"path", f.path}, {"kind", f.kind}, {"frames", f.frames}};
        if (!f.error.empty()) file["error"] = f.error;
        j["files"].push_back(file);
    }
    j["outputs"] = s.outputs;
    j["skipped"] = s.skipped;
    j["errors"] = s.errors;
    j["ok"] = s.errors.empty();
    // Paths are bytes, not always UTF-8: replace what is not, rather than fail.
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace nimbra::cli
