// The command line of nimbra-cli: what to load and which outputs to write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/archive_options.h"
#include "cli/share_options.h"
#include "readers/capture_readers.h"

namespace nimbra::cli {

struct Options {
    // Decoding capture files
    std::optional<CaptureKind> kind;  // none: each file by its extension
    bool csv = false;
    std::optional<std::int64_t> tlmRecord;
    std::string logFile;    // empty: no log written
    std::string imagesDir;  // empty: no img files written
    std::vector<std::string> files;  // capture files and folders of them

    // Reporting
    bool json = false;   // one JSON object on stdout instead of the text summary
    bool quiet = false;  // errors only
    std::string outDir;  // empty: CSV and TLM beside the last capture

    ArchiveOptions archive;
    // Checking the load against limits
    std::string limitsFile;  // empty: no check
    std::string onAlert;     // --on-alert COMMAND (live): run for each value entering red

    // Assembled pictures
    std::string picturesDir;  // empty: none written
    // Explaining the bytes behind the values of one record position
    std::optional<std::int64_t> explainRecord;

    // Live reception from a KISS TCP server
    std::string live;        // "HOST:PORT"; empty: decode files
    std::string recordFile;  // empty: nimbra_live_YYYYMMDD_HHMMSS.kss in the current folder
    std::optional<double> durationSeconds;
    bool once = false;

    // Sharing frames with the network
    ShareCliOptions share;

    bool help = false;
    bool version = false;
};

// Parses argv[1..]; on a usage error returns no value and sets `error` to a one-line reason.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);

// The help text: the synopsis, then one section per capability.
std::string Usage();

}  // namespace nimbra::cli
