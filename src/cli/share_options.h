// The command line's options for sharing frames with the network: the station and satellite,
// the SiDS targets, the outbox's status and flush, fetching from SatNOGS DB, and writing the
// archive's frames back out as captures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nimbra::cli {

struct ShareCliOptions {
    std::string station;                     // --station CALL[-LOCATOR]
    std::optional<std::int64_t> norad;       // --norad N
    std::vector<std::string> targets;        // --share URL, repeatable
    bool status = false;                     // --share-status
    bool flush = false;                      // --share-flush
    std::optional<std::int64_t> fetchNorad;  // --fetch-satnogs NORAD
    std::string endpoint;                    // --endpoint URL (default SatNOGS DB's)
    std::string tokenFile;                   // --token-file F
    std::string exportKiss, exportSatnogs;   // --export-kiss FILE, --export-satnogs FILE
    std::string frameKind;                   // --frame-kind: export one kind only
};

}  // namespace nimbra::cli
