// The limits file: one parameter a line, "number;red_low;amber_low;amber_high;red_high", "#"
// comments, "." decimals whatever the locale. Reading reports each bad line and keeps the rest.
#pragma once

#include <array>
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
    // The line (from 1) each parameter's limits were read from; 0 for none.
    std::array<int, kParameterCount> lineOf{};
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

// `text` (a limits file as read) with the lines it took limits from rewritten to `limits`, and
// every other line (comments, blank lines, lines it did not understand) kept as it stands, line
// ends included; parameters with limits but no line of their own get one at the end.
std::string UpdateLimitsText(std::string_view text, const LimitSet& limits);

// Reads and parses the file; result.ok false when it cannot be read.
FileResult LoadLimitsFile(const std::string& path, ParsedLimits& parsed);
// Writes the file atomically, creating its folder when needed. An existing file keeps its
// comments and the lines it did not understand, in place (UpdateLimitsText); a new one is the
// template with `limits` filled in.
FileResult SaveLimitsFile(const std::string& path, const LimitSet& limits);

// The settings folder's limits file: $XDG_CONFIG_HOME/nimbra/limits.csv.
std::string DefaultLimitsPath();
// Loads the file at `path`; when there is none, writes the template there first (no limits).
FileResult LoadOrCreateLimitsFile(const std::string& path, ParsedLimits& parsed);

}  // namespace nimbra
