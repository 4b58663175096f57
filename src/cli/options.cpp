// Argument parsing for nimbra-cli with CLI11. Options may come before, between or after the
// files; "--" ends the options so that a file name may start with "-". The help text is our
// own, written per capability, rather than CLI11's generated one.
#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <charconv>

#include "cli/share_command.h"
#include "telemetry/unix_time.h"

namespace nimbra::cli {
namespace {

// Builds the nimbra-cli command line on one CLI11 app. Each Add*Options function registers options
// whose lambdas capture the caller's Options by reference, so they must not outlive it.
// ParseOptions then runs cross-option checks in a fixed order and returns the first failure as a
// one-line reason. Usage joins the static help sections in its own order, which differs from the
// order of the constants here. The constant caps --duration at 365 × 86400 = 31536000 seconds, the
// figure quoted in the --duration error.
constexpr double kMaxDurationSeconds = 365.0 * 24 * 3600;

// Each section ends in a newline, so Usage can join them with no separators.
const char* const kSynopsis =
    "Usage: nimbra-cli [--kind kiss|text|satnogs] [--csv] [--tlm RECORD] [--log FILE]\n"
    "                  [--images DIR] [--out-dir DIR] [--json] [--quiet] [--limits FILE]\n"
    "                  [--pictures DIR] [--explain RECORD] FILE...\n"
    "Decodes NIMBRA capture files as one load and writes the chosen outputs.\n";

// The leading "\n" gives a blank line after the synopsis. The report, limits, pictures and explain
// sections have none, so they continue this same "Options:" list.
const char* const kDecodeSection =
    "\n"
    "Options:\n"
    "  --kind KIND    read every FILE as kiss, text (gr-satellites) or satnogs (CSV);\n"
    "                 without it each FILE is read by its extension (.kss, .txt, .csv)\n"
    "  --csv          write NAME_wod.csv and NAME_beacon.csv, named after the last FILE\n"
    "  --tlm RECORD   write NAME.tlm with the values at record position RECORD (1 or more)\n"
    "  --log FILE     write the frame log to FILE\n"
    "  --images DIR   write the img_NNN.jpg files into DIR, numbered on after those there\n";

const char* const kPicturesSection =
    "  --pictures DIR\n"
    "                 write each assembled picture into DIR as nimbra_YYYYMMDD_HHMMSS.jpg\n"
    "                 (its first chunk's UTC reception time; gaps zero-filled; no file\n"
    "                 replaced) and print one line per picture: its chunks and which are\n"
    "                 missing\n";

const char* const kReportSection =
    "  --out-dir DIR  write the CSV and TLM outputs into DIR instead of beside the last FILE\n"
    "  --json         print one JSON object (counts, files read, outputs written) instead of\n"
    "                 the text summary\n"
    "  --quiet        print errors only\n";

// Ends with an extra newline, which leaves a blank line before the share section that follows it
// in Usage.
const char* const kArchiveSection =
    "\n"
    "Station archive (every frame kept once per reception, across runs and stations):\n"
    "  nimbra-cli [options] --archive DB [--dedup] FILE...\n"
    "  nimbra-cli --archive DB [--from TIME] [--to TIME] [--name NAME] [--csv] [--tlm RECORD]\n"
    "             [--log FILE] [--images DIR]\n"
    "  nimbra-cli --archive DB --info\n"
    "  nimbra-cli --archive DB --passes [--from TIME] [--to TIME] [--pass-gap MINUTES] [--json]\n"
    "  nimbra-cli --archive DB --check\n"
    "  --archive DB   with FILEs: also add their frames to DB (created when missing);\n"
    "                 with --live: add each frame received to DB as it arrives;\n"
    "                 without FILE: load frames from DB and write the chosen outputs\n"
    "  --from TIME    --to TIME   the UTC range to load, inclusive: \"YYYY-MM-DD HH:MM:SS\",\n"
    "                 \"YYYY-MM-DDTHH:MM:SSZ\" or a date \"YYYY-MM-DD\" (the whole day);\n"
    "                 either may be left out (default: everything)\n"
    "  --name NAME    name the outputs of a load from DB as if NAME were the capture\n"
    "                 (default: nimbra_archive_YYYYMMDD_YYYYMMDD in the current folder)\n"
    "  --dedup        keep one copy of each reception of the FILEs, in reception-time order\n"
    "  --info         show DB's frames per kind, first and last reception, and sources\n"
    "  --passes       list DB's passes, newest first: start, end, frames per kind, sources;\n"
    "                 a pass ends where no frame came for longer than the pass gap\n"
    "  --pass-gap MINUTES  the pass gap (default 10)\n"
    "  --check        check DB: SQLite's own check, every entry's layout and every frame's\n"
    "                 hash; prints what is damaged; exit status 0 only when nothing is\n"
    "Copies of one reception: identical bytes received at most 60 s apart, or one of them\n"
    "without a time; identical WOD frames at any time.\n"
    "\n";
const char* const kLimitsSection =
    "  --limits FILE  check every record against the limits in FILE; one line per value\n"
    "                 outside them, WOD records first, then beacon records:\n"
    "                 LIMIT;group;record;time;parameter;caption;value;band;side;limit\n"
    "                 bad lines of FILE are reported on standard error and ignored;\n"
    "                 with --live each record is checked as it arrives: a LIMIT line as soon\n"
    "                 as a value turns amber or red\n"
    "  --on-alert COMMAND  with --live and --limits: run COMMAND (no shell; split at blanks)\n"
    "                 once for each value that enters red, its fields in NIMBRA_ALERT_GROUP,\n"
    "                 _RECORD, _TIME, _PARAMETER, _CAPTION, _VALUE, _BAND, _SIDE, _LIMIT, _LINE\n";

const char* const kExplainSection =
    "  --explain RECORD\n"
    "                 show the frames of the beacon and WOD records at position RECORD in\n"
    "                 hex, and per value its bytes (counted from 0), raw integer, value and\n"
    "                 how the one becomes the other; exit status 1 when neither group has\n"
    "                 a record RECORD\n";

const char* const kLiveSection =
    "\n"
    "Live reception: nimbra-cli --live HOST:PORT [--record FILE] [--duration SECONDS] [--once]\n"
    "                [--csv] [--tlm N] [--log FILE] [--images DIR]\n"
    "  --live HOST:PORT  decode the frames a KISS TCP server sends (gr-satellites --kiss_server,\n"
    "                    Dire Wolf, SoundModem) and print one line per frame as it arrives\n"
    "  --record FILE     keep every frame received in FILE (default:\n"
    "                    nimbra_live_YYYYMMDD_HHMMSS.kss in the current folder, UTC)\n"
    "  --duration SECONDS  end after SECONDS, at most a year (else on Ctrl+C or SIGTERM)\n"
    "  --once            end when the server closes the connection (else reconnect every 5 s);\n"
    "                    a server that cannot be reached is exit status 1\n"
    "                    At the end the outputs are written as for a load of the recording.\n";

// Comes last in Usage, after the share section, so --help and --version close the whole option
// list.
const char* const kClosingSection =
    "  --help         show this text\n"
    "  --version      show the program's version\n"
    "\n"
    "The FILEs are read in ascending order of their paths, letter case ignored. NAME is the\n"
    "last FILE's path up to the first \".\" of its file name.\n"
    "A FILE that is a folder gives the capture files inside it, by extension; other files\n"
    "there are skipped with a note.\n"
    "Exit status: 0 done, 1 a FILE could not be read, an output could not be written or\n"
    "--tlm is beyond the load's records, 2 usage error, 3 a value is red (--limits) and no\n"
    "other error occurred.\n";

// The callbacks run inside app.parse. A CLI::ValidationError thrown there is a CLI::ParseError,
// which ParseOptions turns into its error text.
void AddDecodeOptions(CLI::App& app, Options& o) {
    app.add_option_function<std::string>(
        "--kind",
        [&o](const std::string& name) {
            // The result is stored before it is checked. An unknown name leaves kind empty, but
            // the throw ends parsing anyway.
            o.kind = KindFromName(name);
            if (!o.kind)
                throw CLI::ValidationError("--kind",
                                           "unknown kind " + name + " (kiss, text or satnogs)");
        });
    app.add_flag("--csv", o.csv);
    // CLI11 converts the text to an integer first. 0 and negatives are rejected, and without --tlm
    // the field stays empty.
    app.add_option_function<std::int64_t>("--tlm", [&o](std::int64_t record) {
        if (record < 1)
            throw CLI::ValidationError("--tlm", "needs a record position of 1 or more");
        o.tlmRecord = record;
    });
    app.add_option("--log", o.logFile);
    app.add_option("--images", o.imagesDir);
    // The name has no leading dash, so CLI11 makes it positional. It collects every non-option
    // argument in order, including those after "--".
    app.add_option("files", o.files);
}

void AddReportOptions(CLI::App& app, Options& o) {
    app.add_option("--out-dir", o.outDir);
    app.add_flag("--json", o.json);
    app.add_flag("--quiet", o.quiet);
}

void AddArchiveOptions(CLI::App& app, Options& o) {
    ArchiveOptions& a = o.archive;
    app.add_option("--archive", a.path);
    // Makes one callback per bound. name is used only in the error, out is the field filled, and
    // end is handed to ParseRangeBoundMillis.
    auto time = [](const char* name, std::optional<std::int64_t>& out, bool end) {
        return [name, &out, end](const std::string& text) {
            // The field is assigned before the check. A bad time leaves it empty and the throw
            // aborts the parse.
            out = ParseRangeBoundMillis(text, end);
            if (!out)
                throw CLI::ValidationError(name,
                                           "needs a UTC time as \"YYYY-MM-DD HH:MM:SS\", "
                                           "\"YYYY-MM-DDTHH:MM:SSZ\" or a date \"YYYY-MM-DD\"");
        };
    };
    // --to takes in the whole second, or the whole day of a bare date.
    app.add_option_function<std::string>("--from", time("--from", a.fromMs, false));
    app.add_option_function<std::string>("--to", time("--to", a.toMs, true));
    app.add_option("--name", a.name);
    app.add_flag("--dedup", a.dedup);
    app.add_flag("--info", a.info);
    app.add_flag("--passes", a.passes);
    // !(minutes > 0) also rejects NaN. The product is truncated toward zero: 1.5 → 90000 ms, 0.5 →
    // 30000 ms.
    app.add_option_function<double>("--pass-gap", [&a](double minutes) {
        if (!(minutes > 0))
            throw CLI::ValidationError("--pass-gap", "needs a number of minutes above 0");
        a.passGapMs = static_cast<std::int64_t>(minutes * 60000);
    });
    app.add_flag("--check", a.check);
}

// Which archive options go together; empty when they do.
std::string ArchiveOptionsError(const Options& o) {
    const ArchiveOptions& a = o.archive;
    // --name counts as a range because it only names a load from the archive.
    const bool range = a.fromMs || a.toMs || !a.name.empty();
    if ((range || a.info || a.check) && a.path.empty())
        return "--from, --to, --name, --info and --check need --archive";
    // --check must stand alone with the archive path, so it is tested before the broader rules.
    if (a.check && (a.info || !o.files.empty() || range || !o.live.empty()))
        return "--check takes no FILE, no range, no --info and no --live";
    if (range && !a.passes && (!o.files.empty() || !o.live.empty()))
        return "--from, --to and --name load from the archive: no FILE, no --live";
    if (a.info && !a.passes && (!o.files.empty() || range || !o.live.empty()))
        return "--info takes no FILE, no range and no --live";
    if (a.passes && a.path.empty()) return "--passes needs --archive";
    if (a.passes && (!o.files.empty() || !o.live.empty() || !a.name.empty() || a.info))
        return "--passes takes no FILE, no --live, no --name and no --info";
    if (a.dedup && o.files.empty()) return "--dedup needs FILEs";
    // Compared in milliseconds after parsing, so equal bounds are allowed.
    if (a.fromMs && a.toMs && *a.fromMs > *a.toMs) return "--from is later than --to";
    return "";
}

void AddLimitsOptions(CLI::App& app, Options& o) {
    app.add_option("--limits", o.limitsFile);
    app.add_option("--on-alert", o.onAlert);
}

void AddPicturesOptions(CLI::App& app, Options& o) {
    app.add_option("--pictures", o.picturesDir);
}

// Seconds above 0 and at most a year, as a plain decimal number; no value otherwise.
std::optional<double> ParseDuration(const std::string& text) {
    // from_chars in fixed format takes an optional minus, digits and a point, with no exponent and
    // no leading blanks or "+". For "1e3" it stops at "e", so at != end and the text is rejected.
    // For "-5" it parses, then fails seconds > 0.
    double seconds = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
    // !(seconds > 0) rejects 0, negatives and NaN. An out-of-range ec covers texts too large for a
    // double. "31536000" passes and "31536000.5" fails.
    if (ec != std::errc() || at != end || !(seconds > 0) || seconds > kMaxDurationSeconds)
        return std::nullopt;
    return seconds;
}

// --record and --once use CLI11's needs(live), so they fail during parse without --live.
// --duration has no needs() because it also goes with --share and --share-flush; ShareOptionsError
// checks that instead.
void AddLiveOptions(CLI::App& app, Options& o) {
    CLI::Option* live = app.add_option("--live", o.live);
    app.add_option("--record", o.recordFile)->needs(live);
    app.add_option_function<std::string>("--duration",
                                         [&o](const std::string& text) {
                                             o.durationSeconds = ParseDuration(text);
                                             if (!o.durationSeconds)
                                                 throw CLI::ValidationError(
                                                     "--duration",
                                                     "needs a number of seconds above 0 and at "
                                                     "most one year (31536000)");
                                         });  // with --live, or with --share / --share-flush
    app.add_flag("--once", o.once)->needs(live);
}

void AddExplainOptions(CLI::App& app, Options& o) {
    // Same rule as --tlm: positions count from 1, and without the option explainRecord stays
    // empty.
    app.add_option_function<std::int64_t>("--explain", [&o](std::int64_t record) {
        if (record < 1)
            throw CLI::ValidationError("--explain", "needs a record position of 1 or more");
        o.explainRecord = record;
    });
}

}  // namespace

std::string Usage() {
    // kShareSection comes from share_command.cpp.
    return std::string(kSynopsis) + kDecodeSection + kReportSection + kLimitsSection +
           kPicturesSection + kExplainSection + kLiveSection + kArchiveSection + kShareSection +
           kClosingSection;
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    CLI::App app{"", "nimbra-cli"};
    // With no arguments this removes CLI11's own help flag, so CLI11 never throws its help
    // exception. -h and --help only set o.help, and the caller prints Usage().
    app.set_help_flag();  // our own --help prints Usage()
    app.add_flag("-h,--help", o.help);
    app.add_flag("--version", o.version);
    AddDecodeOptions(app, o);
    AddReportOptions(app, o);
    AddArchiveOptions(app, o);
    AddLimitsOptions(app, o);
    AddPicturesOptions(app, o);
    AddLiveOptions(app, o);
    AddExplainOptions(app, o);
    AddShareOptions(app, o);
    try {
        // CLI11 takes argv[0] as the program name and parses the rest.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        error = e.what();
        return std::nullopt;
    }
    // Runs after parsing because an explicit "" argument is a valid positional to CLI11.
    for (const auto& f : o.files)
        if (f.empty()) {
            error = "an empty file name was given";
            return std::nullopt;
        }
    // These checks come before the --help/--version return, so "--help --on-alert X" still fails.
    if (!o.onAlert.empty() && (o.live.empty() || o.limitsFile.empty())) {
        error = "--on-alert needs --live and --limits";
        return std::nullopt;
    }
    if (!o.live.empty() && !o.files.empty()) {
        error = "--live takes no capture file";
        return std::nullopt;
    }
    // Help and version skip the archive and share rules and the need for an input, so "nimbra-cli
    // --version" alone succeeds.
    if (o.help || o.version) return o;
    // Each check returns "" when the options fit, so a non-empty string means failure.
    if (error = ArchiveOptionsError(o); !error.empty()) return std::nullopt;
    if (error = ShareOptionsError(o); !error.empty()) return std::nullopt;
    // An archive path alone is enough: a load from the archive, --info, --passes and the share
    // commands read no capture file.
    if (o.files.empty() && o.live.empty() && o.archive.path.empty()) {
        error = "no capture file given";
        return std::nullopt;
    }
    return o;
}

}  // namespace nimbra::cli
