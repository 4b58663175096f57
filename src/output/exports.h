// The two exports: both record tables as semicolon-separated CSV files, and the panel's shown
// values as a fixed-column TLM report. The window and the command-line decoder call the same
// code, so both write byte-identical files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "telemetry/catalogue.h"
#include "telemetry/decoder_state.h"

namespace nimbra {

// What an export reports for the status line.
struct ExportStatus {
    bool ok = true;
    std::string text;  // "no input file", "<path> has been written", or which file failed and why
    std::vector<std::string> written;  // paths written, in the order they were written
};

inline constexpr const char* kNoInputFile = "no input file";
inline constexpr const char* kTlmTitle = "NIMBRA Telemetry Decoder - TLM report";

// Status texts: "<path> has been written" and "<path> could not be written (<why>)".
std::string WrittenText(const std::string& path);
std::string NotWrittenText(const std::string& path, const std::string& why);

// The base of every output name: the capture path cut at the first "." of its file name (not of
// its folders). "caps/pass.2018.kss" -> "caps/pass"; a name without "." is kept whole.
std::string OutputBase(const std::string& currentFile);

// Writes OutputBase + "_wod.csv" and then OutputBase + "_beacon.csv" from the state's current
// records, values in the general number form with `decimalSeparator`.
ExportStatus WriteCsvFiles(const DecoderState& state, char decimalSeparator);

// The text of one group's CSV file: the header line, then records 1..count, CR LF ended.
std::string CsvText(const DecoderState& state, Group group, char decimalSeparator);

// The pieces of a group's CSV text: the header line, and one record's line (both CR LF ended).
void AppendCsvHeader(std::string& out, Group group);
void AppendCsvLine(std::string& out, Group group, const TelemetryRecord& record,
                   char decimalSeparator);
// The same from a time text and the group's values in parameter order.
void AppendCsvLine(std::string& out, std::string_view time, const double* values, int count,
                   char decimalSeparator);

// One parameter as the panel shows it (UTF-8 texts; units are written as single Latin-1 bytes).
struct PanelText {
    std::string caption, value, unit;
};
using PanelTexts = std::array<PanelText, kParameterCount>;

// Writes OutputBase + ".tlm" from what the panel shows (parameters 0..63).
ExportStatus WriteTlmFile(const std::string& currentFile, const PanelTexts& panel);

// The 35 lines of the TLM report, CR LF ended, one byte per character.
std::string TlmText(const PanelTexts& panel);

// The panel's texts for record position v: captions and units from the catalogue, values of
// beacon record v and WOD record v, empty past a group's count (what the command line reports).
PanelTexts PanelTextsForPosition(const DecoderState& state, std::int64_t v, char decimalSeparator);

// `text` followed by spaces up to `width`; never shortens.
std::string PadRight(std::string_view text, int width);

}  // namespace nimbra
