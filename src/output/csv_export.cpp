// The CSV export: one file per group, "time;" and the captions as header, one line per record,
// every field followed by ";", CR LF. Each file is built in one buffer and written in one go.
#include <utility>

#include "io/file_io.h"
#include "output/exports.h"
#include "telemetry/number_format.h"

namespace nimbra {

std::string CsvText(const DecoderState& state, Group group, char decimalSeparator) {
    const bool beacon = group == Group::Beacon;
    const int first = beacon ? kFirstBeaconParameter : kFirstWodParameter;
    const int last = beacon ? kLastBeaconParameter : kLastWodParameter;
    const std::int64_t count = state.Count(group);
    const RecordTable& table = state.Records(group);

    // Most values take a few characters; a longer file grows the buffer once or twice at most.
    const auto fields = static_cast<std::size_t>(last - first + 1);
    std::string out;
    out.reserve(static_cast<std::size_t>(count + 1) * (24 + 10 * fields));

    out += "time;";
    for (int i = first; i <= last; ++i) {
        out += ToLatin1(ParameterCatalogue[static_cast<std::size_t>(i)].caption);
        out += ';';
    }
    out += "\r\n";

    static const TelemetryRecord kEmpty{};
    for (std::int64_t k = 1; k <= count; ++k) {
        const TelemetryRecord* found = table.Find(k);
        const TelemetryRecord& r = found ? *found : kEmpty;
        out += r.Time;  // already one byte per character, as the capture gave it
        out += ';';
        for (int i = first; i <= last; ++i) {
            AppendNumber(out, r.Value[static_cast<std::size_t>(i)], decimalSeparator);
            out += ';';
        }
        out += "\r\n";
    }
    return out;
}

ExportStatus WriteCsvFiles(const DecoderState& state, char decimalSeparator) {
    if (state.CurrentFile.empty()) return {false, kNoInputFile, {}};
    const std::string base = OutputBase(state.CurrentFile);

    ExportStatus status;
    std::string failures;
    const std::pair<Group, const char*> files[] = {{Group::Wod, "_wod.csv"},
                                                   {Group::Beacon, "_beacon.csv"}};
    for (const auto& [group, suffix] : files) {
        const std::string path = base + suffix;
        // A failed file does not stop the other one: whatever can be written is written.
        FileResult result = WriteFileAtomically(path, CsvText(state, group, decimalSeparator));
        if (result.ok) {
            status.written.push_back(path);
            status.text = WrittenText(path);
        } else {
            status.ok = false;
            if (!failures.empty()) failures += "; ";
            failures += NotWrittenText(path, result.error);
        }
    }
    if (!status.ok) status.text = failures;
    return status;
}

}  // namespace nimbra
