// Argument parsing for nimbra-cli. Options may come before, between or after the files; "--"
// ends the options so that a file name may start with "-".
#include "cli/options.h"

#include <charconv>
#include <string_view>

namespace nimbra::cli {

const char* const kUsage =
    "Usage: nimbra-cli [--kind kiss|text|satnogs] [--csv] [--tlm RECORD] [--log FILE]\n"
    "                  [--images DIR] FILE...\n"
    "Decodes NIMBRA capture files as one load and writes the chosen outputs.\n"
    "\n"
    "  --kind KIND    read every FILE as kiss, text (gr-satellites) or satnogs (CSV);\n"
    "                 without it each FILE is read by its extension (.kss, .txt, .csv)\n"
    "  --csv          write NAME_wod.csv and NAME_beacon.csv, named after the last FILE\n"
    "  --tlm RECORD   write NAME.tlm with the values at record position RECORD (1 or more)\n"
    "  --log FILE     write the frame log to FILE\n"
    "  --images DIR   write the image files into DIR (default: the current folder)\n"
    "  --help         show this text\n"
    "\n"
    "The FILEs are read in ascending order of their paths, letter case ignored. NAME is the\n"
    "last FILE's path up to the first \".\" of its file name.\n"
    "Exit status: 0 done, 1 a FILE could not be read or an output could not be written,\n"
    "2 usage error.\n";

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            o.files.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        if (arg == "--csv") {
            o.csv = true;
            continue;
        }
        if (arg != "--kind" && arg != "--tlm" && arg != "--log" && arg != "--images") {
            error = "unknown option " + std::string(arg);
            return std::nullopt;
        }
        if (i + 1 >= argc || argv[i + 1][0] == '\0') {
            error = std::string(arg) + " needs a value";
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if (arg == "--kind") {
            o.kind = KindFromName(value);
            if (!o.kind) {
                error = "unknown kind " + value + " (kiss, text or satnogs)";
                return std::nullopt;
            }
        } else if (arg == "--tlm") {
            std::int64_t record = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), record);
            if (ec != std::errc() || end != value.data() + value.size() || record < 1) {
                error = "--tlm needs a record position of 1 or more, not " + value;
                return std::nullopt;
            }
            o.tlmRecord = record;
        } else if (arg == "--log") {
            o.logFile = value;
        } else {
            o.imagesDir = value;
        }
    }
    if (!o.help && o.files.empty()) {
        error = "no capture file given";
        return std::nullopt;
    }
    return o;
}

}  // namespace nimbra::cli
