// The command line's archive options: add a load to the archive, load a range from it, merge
// duplicate copies inside a load, or summarise the archive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nimbra::cli {

struct ArchiveOptions {
    std::string path;                          // --archive DB; empty: no archive
    std::optional<std::int64_t> fromMs, toMs;  // --from, --to (UTC, inclusive)
    std::string name;                          // --name: the outputs' name for a range load
    bool dedup = false;                        // --dedup
    bool info = false;                         // --info
    bool passes = false;                       // --passes
    std::int64_t passGapMs = 10 * 60 * 1000;   // --pass-gap MINUTES
    bool check = false;                        // --check
};

}  // namespace nimbra::cli
