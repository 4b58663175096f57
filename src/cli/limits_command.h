// nimbra-cli --limits: every value of the load checked against a limits file.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <ostream>
#include <string>

#include "telemetry/decoder_state.h"

namespace nimbra::cli {

struct LimitsCheck {
    bool ok = true;     // false when the limits file could not be read
    bool red = false;   // some value is red
    std::string error;  // why it could not be read: "FILE: No such file or directory"
};

// Reads the limits file at `path` (bad lines to `err`), then writes one LIMIT line per value
// outside its limits to `out`: WOD records first, then beacon records, in record order,
// parameters ascending within a record.
LimitsCheck CheckLimitsFile(const DecoderState& state, const std::string& path, std::ostream& out,
                            std::ostream& err);

// The same check with the alerts as JSON objects, appended to the array `alerts`, one object
// per LIMIT line with the same fields (group, record, time, parameter, caption, value, band,
// side, limit).
LimitsCheck CheckLimitsFileJson(const DecoderState& state, const std::string& path,
                                nlohmann::json& alerts, std::ostream& err);

}  // namespace nimbra::cli
