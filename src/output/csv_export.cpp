// The CSV export: one file per group, "time;" and the captions as header, one line per record,
// every field followed by ";", CR LF. Each file is written in pieces through a temporary file.
#include <functional>
#include <future>
#include <system_error>
#include <utility>

#include "io/file_io.h"
#include "output/exports.h"
#include "telemetry/number_format.h"

namespace nimbra {

namespace {

// Builds the CSV text of a group into `out`; whenever more than `flushAt` bytes are waiting,
// `flush` takes them (and empties `out`), so a large export needs no file-sized buffer.
void BuildCsv(const DecoderState& state, Group group, char decimalSeparator, std::string& out,
              std::size_t flushAt, const std::function<void(std::string&)>& flush) {
    const std::int64_t count = state.Count(group);
    const RecordTable& table = state.Records(group);
    AppendCsvHeader(out, group);
    for (std::int64_t k = 1; k <= count; ++k) {
        const TelemetryRecord* found = table.Find(k);
        AppendCsvLine(out, group, found ? *found : TelemetryRecord::Empty(), decimalSeparator);
        if (out.size() > flushAt) flush(out);
    }
    if (!out.empty()) flush(out);
}

// Writes one group's CSV file in pieces of about a megabyte.
FileResult WriteCsvFile(const DecoderState& state, Group group, char decimalSeparator,
                        const std::string& path) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    AtomicFileWriter file(path);
    std::string piece;
    piece.reserve(kPiece + 4096);
    BuildCsv(state, group, decimalSeparator, piece, kPiece, [&file](std::string& text) {
        file.Write(text);
        text.clear();
    });
    return file.Commit();
}

}  // namespace

void AppendCsvHeader(std::string& out, Group group) {
    const bool beacon = group == Group::Beacon;
    const int first = beacon ? kFirstBeaconParameter : kFirstWodParameter;
    const int last = beacon ? kLastBeaconParameter : kLastWodParameter;
    out += "time;";
    for (int i = first; i <= last; ++i) {
        out += ToLatin1(ParameterCatalogue[static_cast<std::size_t>(i)].caption);
        out += ';';
    }
    out += "\r\n";
}

void AppendCsvLine(std::string& out, Group group, const TelemetryRecord& r,
                   char decimalSeparator) {
    const bool beacon = group == Group::Beacon;
    const int first = beacon ? kFirstBeaconParameter : kFirstWodParameter;
    const int last = beacon ? kLastBeaconParameter : kLastWodParameter;
    double row[kParameterCount];
    r.Value.Row(row);
    AppendCsvLine(out, r.Time, row, last - first + 1, decimalSeparator);
}

void AppendCsvLine(std::string& out, std::string_view time, const double* values, int count,
                   char decimalSeparator) {
    out += time;  // already one byte per character, as the capture gave it
    out += ';';
    for (int i = 0; i < count; ++i) {
        AppendNumber(out, values[i], decimalSeparator);
        out += ';';
    }
    out += "\r\n";
}

std::string CsvText(const DecoderState& state, Group group, char decimalSeparator) {
    std::string out;
    BuildCsv(state, group, decimalSeparator, out, std::string::npos, [](std::string&) {});
    return out;
}

ExportStatus WriteCsvFiles(const DecoderState& state, char decimalSeparator) {
    if (state.CurrentFile.empty()) return {false, kNoInputFile, {}};
    const std::string base = OutputBase(state.CurrentFile);

    // The beacon file is built and written on the second core while the WOD file is; the
    // state is only read meanwhile. The status reports them in their order, WOD first.
    const std::string wodPath = base + "_wod.csv", beaconPath = base + "_beacon.csv";
    std::future<FileResult> beacon;
    try {
        beacon = std::async(std::launch::async, WriteCsvFile, std::cref(state), Group::Beacon,
                            decimalSeparator, std::cref(beaconPath));
    } catch (const std::system_error&) {
        beacon = std::async(std::launch::deferred, WriteCsvFile, std::cref(state), Group::Beacon,
                            decimalSeparator, std::cref(beaconPath));
    }
    const FileResult wod = WriteCsvFile(state, Group::Wod, decimalSeparator, wodPath);

    ExportStatus status;
    std::string failures;
    // A failed file does not stop the other one: whatever can be written is written.
    auto report = [&](const std::string& path, const FileResult& result) {
        if (result.ok) {
            status.written.push_back(path);
            status.text = WrittenText(path);
        } else {
            status.ok = false;
            if (!failures.empty()) failures += "; ";
            failures += NotWrittenText(path, result.error);
        }
    };
    report(wodPath, wod);
    report(beaconPath, beacon.get());
    if (!status.ok) status.text = failures;
    return status;
}

}  // namespace nimbra
