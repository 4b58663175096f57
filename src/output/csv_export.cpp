// The CSV export: one file per group, "time;" and the captions as header, one line per record,
// every field followed by ";", CR LF. Each file is built in one buffer and written in one go.
#include <functional>
#include <future>
#include <system_error>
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

    // Values take up to about 15 characters with their ";": the buffer is not grown on the way.
    const auto fields = static_cast<std::size_t>(last - first + 1);
    std::string out;
    out.reserve(static_cast<std::size_t>(count + 1) * (24 + 16 * fields));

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

    // The beacon text is built on the second core while the WOD file is built and written;
    // the files are still written in their order, WOD first. The state is only read meanwhile.
    std::future<std::string> beaconText;
    try {
        beaconText = std::async(std::launch::async, CsvText, std::cref(state), Group::Beacon,
                                decimalSeparator);
    } catch (const std::system_error&) {
        beaconText = std::async(std::launch::deferred, CsvText, std::cref(state), Group::Beacon,
                                decimalSeparator);
    }

    ExportStatus status;
    std::string failures;
    auto write = [&](const std::string& path, const std::string& text) {
        // A failed file does not stop the other one: whatever can be written is written.
        FileResult result = WriteFileAtomically(path, text);
        if (result.ok) {
            status.written.push_back(path);
            status.text = WrittenText(path);
        } else {
            status.ok = false;
            if (!failures.empty()) failures += "; ";
            failures += NotWrittenText(path, result.error);
        }
    };
    write(base + "_wod.csv", CsvText(state, Group::Wod, decimalSeparator));
    write(base + "_beacon.csv", beaconText.get());
    if (!status.ok) status.text = failures;
    return status;
}

}  // namespace nimbra
