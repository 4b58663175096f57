// Runs the limits check of a load for the command line, as text lines or JSON objects.
#include "cli/limits_command.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "limits/limit_scan.h"
#include "limits/limits_file.h"

namespace nimbra::cli {
namespace {

constexpr std::size_t kBadLinesShown = 10;

// Reads the file and reports its bad lines; false, and why in `error`, when it cannot be read.
bool ReadLimits(const std::string& path, LimitSet& limits, std::ostream& err, std::string& error) {
    ParsedLimits parsed;
    const FileResult read = LoadLimitsFile(path, parsed);
    if (!read.ok) {
        error = path + ": " + read.error;
        err << "nimbra-cli: " << error << "\n";
        return false;
    }
    // The first few bad lines name what is wrong; a file of nothing else gets a count.
    const std::size_t shown = std::min(parsed.errors.size(), kBadLinesShown);
    for (std::size_t i = 0; i < shown; ++i)
        err << "nimbra-cli: " << LimitsErrorText(path, parsed.errors[i]) << " (line ignored)\n";
    if (parsed.errors.size() > shown)
        err << "nimbra-cli: " << path << ": " << parsed.errors.size() - shown
            << " more bad lines ignored (" << parsed.errors.size() << " in all)\n";
    limits = parsed.limits;
    return true;
}

LimitsCheck Check(const DecoderState& state, const std::string& path, std::ostream& err,
                  const std::function<void(const LimitAlert&)>& emit) {
    LimitSet limits;
    LimitsCheck check;
    if (!ReadLimits(path, limits, err, check.error)) {
        check.ok = false;
        return check;
    }
    ForEachAlert(state, limits, [&](const LimitAlert& a) {
        check.red = check.red || a.band.band == Band::Red;
        emit(a);
        return true;
    });
    return check;
}

}  // namespace

LimitsCheck CheckLimitsFile(const DecoderState& state, const std::string& path, std::ostream& out,
                            std::ostream& err) {
    return Check(state, path, err, [&](const LimitAlert& a) { out << AlertLine(a) << "\n"; });
}

LimitsCheck CheckLimitsFileJson(const DecoderState& state, const std::string& path,
                                nlohmann::json& alerts, std::ostream& err) {
    return Check(state, path, err, [&](const LimitAlert& a) {
        alerts.push_back({
            {"group", a.group == Group::Wod ? "wod" : "beacon"},
            {"record", a.record},
            {"time", a.time->Str()},
            {"parameter", a.parameter},
            {"caption", std::string(ParameterCatalogue[static_cast<size_t>(a.parameter)].caption)},
            {"value", a.value},
            {"band", BandName(a.band.band)},
            {"side", SideName(a.band.side)},
            {"limit", a.band.limit},
        });
    });
}

}  // namespace nimbra::cli
