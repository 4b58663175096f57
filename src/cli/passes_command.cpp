// Lists the archive's passes for the command line.
#include "cli/passes_command.h"

#include <iomanip>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/archive_command.h"
#include "telemetry/unix_time.h"

namespace nimbra::cli {
namespace {

// Lists the archive's passes on standard output. RunArchivePasses opens the archive for reading,
// takes the time range from the options and asks ListPasses for passes split at the pass gap. It
// prints them as a fixed-width table or as one indented JSON document. A failed open or listing
// returns exit status 1, and a listing failure also prints the archive's error. TimeText formats
// non-negative milliseconds with FormatUnixMillis and shows a negative value as its plain number,
// so the unsigned conversion never sees a negative.
std::string TimeText(std::int64_t ms) {
    return ms >= 0 ? FormatUnixMillis(static_cast<std::uint64_t>(ms)) : std::to_string(ms);
}

}  // namespace

void WritePassTable(const std::vector<Pass>& passes, std::ostream& out) {
    // Times take 21 columns, left-aligned; the counts take 8 columns, right-aligned.
    out << std::left << std::setw(21) << "start" << std::setw(21) << "end" << std::right
        << std::setw(8) << "beacon" << std::setw(8) << "wod" << std::setw(8) << "image"
        << std::setw(8) << "other"
        << "  sources\n";
    for (const Pass& p : passes) {
        out << std::left << std::setw(21) << TimeText(p.firstMs) << std::setw(21)
            << TimeText(p.lastMs) << std::right;
        // Prints every element of framesByKind in order under the header's kind columns. The JSON
        // writer reads the same order as indices 0 to 3.
        for (const std::int64_t n : p.framesByKind)
            out << std::setw(8) << n;
        out << "  ";
        // Sources are comma-separated as "source (frames)". The copies count appears only in the
        // JSON.
        for (std::size_t s = 0; s < p.sources.size(); ++s)
            out << (s ? ", " : "") << p.sources[s].source << " (" << p.sources[s].frames << ")";
        out << "\n";
    }
}

void WritePassJson(const std::vector<Pass>& passes, std::ostream& out) {
    // ordered_json keeps keys in insertion order, so the output follows the order written here
    // rather than sorted keys.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Pass& p : passes) {
        nlohmann::ordered_json sources = nlohmann::ordered_json::array();
        for (const SourceCount& s : p.sources)
            sources.push_back({{"source", s.source}, {"frames", s.frames}, {"copies", s.copies}});
        list.push_back({{"start", TimeText(p.firstMs)},
                        {"end", TimeText(p.lastMs)},
                        {"frames",
                         {{"beacon", p.framesByKind[0]},
                          {"wod", p.framesByKind[1]},
                          {"image", p.framesByKind[2]},
                          {"other", p.framesByKind[3]}}},
                        {"sources", sources}});
    }
    out << nlohmann::ordered_json{{"passes", list}}.dump(2) << "\n";
}

int RunArchivePasses(const Options& options) {
    auto archive = OpenArchiveToRead(options);
    if (!archive) return 1;
    ArchiveRange range = RangeOf(options);
    const auto passes = ListPasses(*archive, range, options.archive.passGapMs);
    if (!passes) {
        std::cerr << "nimbra-cli: " << archive->Error() << "\n";
        return 1;
    }
    if (options.json)
        WritePassJson(*passes, std::cout);
    else
        WritePassTable(*passes, std::cout);
    return 0;
}

}  // namespace nimbra::cli
