// The TLM report: a title, a rule, an empty line and 32 lines of two parameters each (0..63;
// parameter 64 has no partner and is left out), fixed columns that a longer text pushes right.
#include "io/file_io.h"
#include "output/exports.h"
#include "telemetry/number_format.h"

namespace nimbra {
namespace {

constexpr int kCaptionWidth = 20, kValueWidth = 10, kUnitWidth = 8;
constexpr const char* kSeparator = " |  ";

// Widths count characters of the file, so the padding is done after the conversion to
// single bytes ("°C" is two columns, not three UTF-8 bytes).
void AppendParameter(std::string& out, const PanelText& p) {
    out += PadRight(ToLatin1(p.caption), kCaptionWidth);
    out += PadRight(ToLatin1(p.value), kValueWidth);
    out += PadRight(ToLatin1(p.unit), kUnitWidth);
}

}  // namespace

std::string PadRight(std::string_view text, int width) {
    std::string out(text);
    if (width > 0 && out.size() < static_cast<std::size_t>(width))
        out.append(static_cast<std::size_t>(width) - out.size(), ' ');
    return out;
}

std::string TlmText(const PanelTexts& panel) {
    std::string out;
    out.reserve(35 * 84);
    out += kTlmTitle;
    out += "\r\n";
    out.append(54, '=');
    out += "\r\n\r\n";
    for (std::size_t i = 0; i + 1 < 64; i += 2) {
        AppendParameter(out, panel[i]);
        out += kSeparator;
        AppendParameter(out, panel[i + 1]);
        out += "\r\n";
    }
    return out;
}

ExportStatus WriteTlmFile(const std::string& currentFile, const PanelTexts& panel) {
    if (currentFile.empty()) return {false, kNoInputFile, {}};
    const std::string path = OutputBase(currentFile) + ".tlm";
    FileResult result = WriteFileAtomically(path, TlmText(panel));
    if (!result.ok) return {false, NotWrittenText(path, result.error), {}};
    return {true, WrittenText(path), {path}};
}

PanelTexts PanelTextsForPosition(const DecoderState& state, std::int64_t v, char decimalSeparator) {
    PanelTexts panel;
    for (int i = 0; i < kParameterCount; ++i) {
        const auto n = static_cast<std::size_t>(i);
        const Parameter& p = ParameterCatalogue[n];
        panel[n].caption = p.caption;
        panel[n].unit = p.unit;
        if (const TelemetryRecord* r = state.ValidRecord(p.group, v))
            panel[n].value = FormatNumber(r->Value[n], decimalSeparator);
    }
    return panel;
}

}  // namespace nimbra
