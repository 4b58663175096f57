// The limits file: one parameter a line, "number;red_low;amber_low;amber_high;red_high", "#"
// comments, "." decimals whatever the locale. Reading reports each bad line and keeps the rest.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_io.h"
#include "limits/limit_set.h"

namespace nimbra {

inline constexpr const char* kLimitsFileName = "limits.csv";

struct LimitsLineError {
    int line = 0;  // from 1
    std::string reason;
};

struct ParsedLimits {
    LimitSet limits;
    std::vector<LimitsLineError> errors;  // in line order
};

ParsedLimits ParseLimits(std::string_view text);

// One line's four limit fields checked alone (the dialog validates each row as it is typed):
// empty when they are good, else the reason.
std::string CheckLimits(const ParameterLimits& limits);

// A limit field: empty means no limit; ok false when the text is not a number.
struct LimitField {
    bool ok = true;
    std::optional<double> value;
};
LimitField ParseLimitField(std::string_view text);

// "PATH line N: reason", for standard error and the status line.
std::string LimitsErrorText(const std::string& path, const LimitsLineError& error);

// The file text for `limits`: a short header, then every parameter in number order with its
// caption, group and unit in a comment line above its line. With no limits this is the template.
std::string FormatLimitsFile(const LimitSet& limits);

// Reads and parses the file; result.ok false when it cannot be read.
FileResult LoadLimitsFile(const std::string& path, ParsedLimits& parsed);
// Writes the file atomically, creating its folder when needed.
FileResult SaveLimitsFile(const std::string& path, const LimitSet& limits);

// The settings folder's limits file: $XDG_CONFIG_HOME/nimbra/limits.csv.
std::string DefaultLimitsPath();
// Loads the file at `path`; when there is none, writes the template there first (no limits).
FileResult LoadOrCreateLimitsFile(const std::string& path, ParsedLimits& parsed);

}  // namespace nimbra
