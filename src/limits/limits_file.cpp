// Reading, checking and writing the limits file.
#include "limits/limits_file.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "io/xdg_paths.h"
#include "telemetry/number_format.h"

namespace nimbra {
namespace {

// Strips blanks and tabs from both ends, and a carriage return from the end only, so a line ending
// in CR LF parses like one ending in LF.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Cuts at every ';', so a line with no ';' gives one field and "1;" gives two, the second empty;
// when find returns npos, end - start runs past the end and substr clamps it to the rest of the
// line.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = line.find(';', start);
        fields.push_back(Trim(line.substr(start, end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return fields;
}

// Indexed by field position 0 to 3, in the same order as the limits are read and checked.
const char* const kFieldNames[] = {"red_low", "amber_low", "amber_high", "red_high"};

std::string GroupName(Group g) {
    return g == Group::Beacon ? "beacon" : "WOD";
}

}  // namespace

// An empty or blank field is accepted with no value; std::from_chars takes no leading '+', so one
// is stripped first, and its parse ignores the locale, so only "." works as the decimal point.
LimitField ParseLimitField(std::string_view text) {
    text = Trim(text);
    if (text.empty()) return {};
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rejects trailing text such as "1.5V", and "inf" or "nan", which from_chars accepts but
    // isfinite does not.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return {false, std::nullopt};
    return {true, value};
}

std::string CheckLimits(const ParameterLimits& l) {
    // In order red_low <= amber_low <= amber_high <= red_high, skipping empty ones.
    const std::optional<double> in[] = {l.redLow, l.amberLow, l.amberHigh, l.redHigh};
    // Index of the last non-empty field seen, so each value is compared with its nearest given
    // neighbour below; for example red_low 0, amber_low empty and amber_high -1 compares field 2
    // with field 0 and gives "red_low is above amber_high".
    int previous = -1;
    for (int i = 0; i < 4; ++i) {
        if (!in[i]) continue;
        // Strictly less, so equal neighbouring limits are accepted.
        if (previous >= 0 && *in[i] < *in[previous]) {
            if (previous == 0 && i == 1) return "amber_low is below red_low (amber outside red)";
            if (previous == 2 && i == 3) return "amber_high is above red_high (amber outside red)";
            return std::string(kFieldNames[previous]) + " is above " + kFieldNames[i];
        }
        previous = i;
    }
    return {};
}

ParsedLimits ParseLimits(std::string_view text) {
    ParsedLimits parsed;
    // By parameter: the line number that first gave its limits, 0 while none has; line numbers
    // start at 1, so 0 never clashes with a real line.
    std::vector<int> seenOnLine(kParameterCount, 0);
    // The mark is dropped before counting, so it does not count as a line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark
    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        // Blank and comment lines still count toward line numbers; Trim has already run, so an
        // indented '#' is a comment too.
        if (line.empty() || line.front() == '#') continue;

        auto fail = [&](std::string reason) {
            parsed.errors.push_back({lineNumber, std::move(reason)});
        };
        const auto fields = SplitFields(line);
        if (fields.size() != 5) {
            fail(std::to_string(fields.size()) +
                 " fields, expected 5 "
                 "(number;red_low;amber_low;amber_high;red_high)");
            continue;
        }
        int parameter = -1;
        const auto [pend, pec] =
            std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), parameter);
        // from_chars accepts a leading '-' but not '+', so "-1" gets through here and is rejected
        // below as an unknown parameter.
        if (fields[0].empty() || pec != std::errc() ||
            pend != fields[0].data() + fields[0].size()) {
            fail("parameter number \"" + std::string(fields[0]) + "\" is not a whole number");
            continue;
        }
        if (parameter < 0 || parameter >= kParameterCount) {
            fail("unknown parameter " + std::to_string(parameter) + " (0 to " +
                 std::to_string(kParameterCount - 1) + ")");
            continue;
        }
        ParameterLimits l;
        std::optional<double>* out[] = {&l.redLow, &l.amberLow, &l.amberHigh, &l.redHigh};
        bool numbers = true;
        // Stops at the first bad field, so each line reports at most one number error.
        for (int i = 0; i < 4 && numbers; ++i) {
            const LimitField f = ParseLimitField(fields[static_cast<size_t>(i) + 1]);
            if (!f.ok) {
                fail(std::string(kFieldNames[i]) + " \"" +
                     std::string(fields[static_cast<size_t>(i) + 1]) + "\" is not a number");
                numbers = false;
            }
            *out[i] = f.value;
        }
        if (!numbers) continue;
        if (std::string why = CheckLimits(l); !why.empty()) {
            fail(why);
            continue;
        }
        // The first good line for a parameter wins; a later one is reported with the first one's
        // line, and its text is never recorded in lineOf.
        int& seen = seenOnLine[static_cast<size_t>(parameter)];
        if (seen) {
            fail("parameter " + std::to_string(parameter) + " is already given on line " +
                 std::to_string(seen));
            continue;
        }
        seen = lineNumber;
        parsed.limits.For(parameter) = l;
        // Only lines that passed every check are recorded here, so UpdateLimitsText rewrites those
        // and leaves rejected lines as they stand.
        parsed.lineOf[static_cast<size_t>(parameter)] = lineNumber;
    }
    return parsed;
}

std::string LimitsErrorText(const std::string& path, const LimitsLineError& error) {
    return path + " line " + std::to_string(error.line) + ": " + error.reason;
}

namespace {

// "number;red_low;amber_low;amber_high;red_high", empty fields for no limit.
std::string LimitsLine(int parameter, const ParameterLimits& l) {
    std::string out = std::to_string(parameter);
    for (const auto& v : {l.redLow, l.amberLow, l.amberHigh, l.redHigh}) {
        out += ';';
        // An absent limit leaves the field empty, so a parameter with no limits prints as "7;;;;".
        if (v) AppendNumber(out, *v);
    }
    return out;
}

}  // namespace

std::string UpdateLimitsText(std::string_view text, const LimitSet& limits) {
    const ParsedLimits parsed = ParseLimits(text);
    // Inverts parsed.lineOf so each line can be looked up as it is copied; lines past the vector's
    // end and rejected lines read as -1.
    std::vector<int> parameterOn;  // by line number: the parameter read there, or -1
    for (int p = 0; p < kParameterCount; ++p) {
        const auto line = static_cast<size_t>(parsed.lineOf[static_cast<size_t>(p)]);
        if (line == 0) continue;
        if (parameterOn.size() <= line) parameterOn.resize(line + 1, -1);
        parameterOn[line] = p;
    }
    std::string out;
    out.reserve(text.size() + 64);
    // Line numbers as ParseLimits counts them: after a byte-order mark, split at LF.
    size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    out.append(text.substr(0, start));
    size_t lineNumber = 0;
    // The line end given to appended lines: the last LF-ended line's ending, or "\n" when the text
    // has no LF at all.
    std::string_view lastEnd = "\n";
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool ended = end != std::string_view::npos;
        if (!ended) end = text.size();
        std::string_view line = text.substr(start, end - start);
        std::string_view lineEnd = ended ? "\n" : "";
        // The CR is kept apart so a rewritten line keeps its original CR LF ending.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            lineEnd = ended ? "\r\n" : "\r";
        }
        if (ended) lastEnd = lineEnd;
        ++lineNumber;
        start = end + 1;
        // The counter runs in step with ParseLimits, which also counts blank and comment lines and
        // stops without an extra empty line after a final LF.
        const int p = lineNumber < parameterOn.size() ? parameterOn[lineNumber] : -1;
        if (p >= 0)
            out += LimitsLine(p, limits.For(p));
        else
            out += line;
        out += lineEnd;
    }
    for (int p = 0; p < kParameterCount; ++p) {
        // Parameters already on a line were rewritten in place; ones with no limits get no new
        // line.
        if (parsed.lineOf[static_cast<size_t>(p)] != 0 || !limits.For(p).Any()) continue;
        // Starts a new line when the text's last line had no line end of its own.
        if (!out.empty() && out.back() != '\n') out += lastEnd;
        out += LimitsLine(p, limits.For(p));
        out += lastEnd;
    }
    return out;
}

std::string FormatLimitsFile(const LimitSet& limits) {
    std::string out =
        "# NIMBRA telemetry limits, one parameter a line:\n"
        "#   number;red_low;amber_low;amber_high;red_high\n"
        "# An empty field means no limit on that side. A value is red below red_low or above\n"
        "# red_high, amber below amber_low or above amber_high; a value equal to a limit is\n"
        "# inside it. Numbers use \".\" as decimal point. Lines starting with # are comments.\n";
    // Writes every parameter, limits or not, so with an empty set the result is the template with
    // every field empty.
    for (int p = 0; p < kParameterCount; ++p) {
        const Parameter& info = ParameterCatalogue[static_cast<size_t>(p)];
        out += "\n# " + std::to_string(p) + " " + std::string(info.caption) + " (" +
               GroupName(info.group) + (info.unit.empty() ? "" : ", " + std::string(info.unit)) +
               ")\n";
        out += LimitsLine(p, limits.For(p));
        out += '\n';
    }
    return out;
}

FileResult LoadLimitsFile(const std::string& path, ParsedLimits& parsed) {
    std::string text;
    FileResult result = ReadWholeFile(path, text);
    // On a read failure the caller gets empty limits and no line errors, not whatever `parsed`
    // held before.
    parsed = result.ok ? ParseLimits(text) : ParsedLimits{};
    return result;
}

FileResult SaveLimitsFile(const std::string& path, const LimitSet& limits) {
    // A bare file name has an empty parent path, so no folder is created for it.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) return FileResult::Fail(ec.message());
    }
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        // A file that cannot be read is not replaced: its comments would be lost unseen.
        std::string old;
        if (const FileResult read = ReadWholeFile(path, old); !read.ok) return read;
        return WriteFileAtomically(path, UpdateLimitsText(old, limits));
    }
    return WriteFileAtomically(path, FormatLimitsFile(limits));
}

std::string DefaultLimitsPath() {
    return NimbraConfigDir() + "/" + kLimitsFileName;
}

FileResult LoadOrCreateLimitsFile(const std::string& path, ParsedLimits& parsed) {
    std::error_code ec;
    // The template is written only when the file is known not to exist; an error while checking
    // falls through to loading, so that error is reported by the read.
    if (!std::filesystem::exists(path, ec) && !ec) {
        parsed = {};
        return SaveLimitsFile(path, LimitSet{});
    }
    return LoadLimitsFile(path, parsed);
}

}  // namespace nimbra
