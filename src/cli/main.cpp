// nimbra-cli: one load and its exports without a window, for headless ground-station computers.
// It runs the same core code as the window's open commands and menu commands, so both write
// byte-identical files.
#include <algorithm>
#include <cctype>
#include <clocale>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/explain_command.h"
#include "cli/limits_command.h"
#include "cli/live_command.h"
#include "cli/options.h"
#include "cli/pictures_command.h"
#include "io/file_io.h"
#include "output/exports.h"
#include "readers/capture_readers.h"
#include "telemetry/decoder_state.h"

namespace nimbra::cli {
namespace {

// The user's decimal separator (LC_NUMERIC). The C locale is put back at once, since the
// readers parse numbers the C way.
char LocaleDecimalSeparator() {
    char separator = '.';
    if (std::setlocale(LC_NUMERIC, "")) {
        const std::lconv* lc = std::localeconv();
        if (lc && lc->decimal_point && lc->decimal_point[0] && !lc->decimal_point[1])
            separator = lc->decimal_point[0];
    }
    std::setlocale(LC_NUMERIC, "C");
    return separator;
}

// The window's sorted list: ascending text order of the full paths, letter case ignored.
void SortLikeTheWindow(std::vector<std::string>& files) {
    auto key = [](const std::string& path) {
        std::error_code ec;
        std::string full = std::filesystem::absolute(path, ec).string();
        if (ec) full = path;
        std::transform(full.begin(), full.end(), full.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return full;
    };
    std::vector<std::pair<std::string, std::string>> keyed;
    for (auto& f : files)
        keyed.emplace_back(key(f), std::move(f));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    files.clear();
    for (auto& [k, f] : keyed)
        files.push_back(std::move(f));
}

int UsageError(const std::string& why) {
    std::cerr << "nimbra-cli: " << why << "\n" << Usage();
    return 2;
}

// Reports an export's outcome; false when something could not be written.
bool Report(const ExportStatus& status) {
    for (const auto& path : status.written)
        std::cout << WrittenText(path) << "\n";
    if (!status.ok) std::cerr << "nimbra-cli: " << status.text << "\n";
    return status.ok;
}

// The frame log goes through the same safe write as the exports.
ExportStatus WriteLog(const std::string& path, const std::string& log) {
    FileResult result = WriteFileAtomically(path, log);
    if (!result.ok) return {false, NotWrittenText(path, result.error), {}};
    return {true, WrittenText(path), {path}};
}

int Finish(DecoderState& state, const Options& o, char separator, bool ok,
           const RecordFrames* explained);

int Run(const Options& o) {
    auto kindOf = [&](const std::string& file) {
        return o.kind ? o.kind : KindFromExtension(file);
    };
    std::vector<std::string> files = o.files;
    for (const auto& f : files)
        if (!kindOf(f))
            return UsageError("cannot tell the kind of " + f + " from its name; use --kind");
    SortLikeTheWindow(files);
    const char separator = LocaleDecimalSeparator();

    DecoderState state;
    bool ok = true;
    // The img files are written only when asked for, never over an earlier run's.
    state.Images.writeFiles = !o.imagesDir.empty();
    if (state.Images.writeFiles) {
        std::error_code ec;
        std::filesystem::create_directories(o.imagesDir, ec);
        if (ec) {
            std::cerr << "nimbra-cli: " << o.imagesDir << ": " << ec.message() << "\n";
            ok = false;
        }
        state.Images.directory = o.imagesDir;
        state.Images.NumberAfterExistingFiles();
    }
    std::optional<RecordFrames> explained;
    if (o.explainRecord) state.Frames = &explained.emplace(state, *o.explainRecord);
    const RecordFrames* toExplain = explained ? &*explained : nullptr;
    if (!o.live.empty())
        return RunLive(o, state, ok,
                       [&](bool fine) { return Finish(state, o, separator, fine, toExplain); });

    PreparePictures(o, state);

    // One open command: the counters restart, then every file in list order.
    state.ResetCounters();
    for (const auto& f : files) {
        state.CurrentFile = f;
        LoadResult result = LoadCaptureFile(state, *kindOf(f), f);
        if (!result.ok) {
            std::cerr << "nimbra-cli: " << f << ": " << result.error << "\n";
            ok = false;
        }
    }
    return Finish(state, o, separator, ok, toExplain);
}

// The summary lines and the outputs asked for, after a load or a live session.
int Finish(DecoderState& state, const Options& o, char separator, bool ok,
           const RecordFrames* explained) {
    std::cout << "Beacons: " << state.Count(Group::Beacon) << "\n"
              << "WOD: " << state.Count(Group::Wod) << "\n"
              << "Image: " << state.ImageFrameCount << "\n";

    // Every chunk 0 tried one picture file.
    for (const auto& path : state.Images.FilesWritten)
        std::cout << WrittenText(path) << "\n";
    if (state.Images.FailedWrites > 0) {
        std::cerr << "nimbra-cli: " << state.Images.FailedWrites
                  << " picture file(s) could not be written"
                  << (state.Images.LastWriteError.empty()
                          ? ""
                          : " (last: " + state.Images.LastWriteError + ")")
                  << "\n";
        ok = false;
    }

    ok = ReportPictures(o, state, std::cout, std::cerr) && ok;

    LimitsCheck limits;
    if (!o.limitsFile.empty()) limits = CheckLimitsFile(state, o.limitsFile, std::cout, std::cerr);
    ok = limits.ok && ok;
    if (explained) ok = WriteExplanation(state, *explained, std::cout, std::cerr) && ok;

    if (o.csv) ok = Report(WriteCsvFiles(state, separator)) && ok;
    if (o.tlmRecord)
        ok = Report(WriteTlmFile(state.CurrentFile,
                                 PanelTextsForPosition(state, *o.tlmRecord, separator))) &&
             ok;
    if (!o.logFile.empty()) ok = Report(WriteLog(o.logFile, state.FrameLog)) && ok;

    // As when the window is left: the picture assembled so far is written once.
    if (state.Images.writeFiles) {
        if (state.Images.WriteCurrentPicture()) {
            std::cout << WrittenText(state.Images.FilesWritten.back()) << "\n";
        } else {
            std::cerr << "nimbra-cli: " << state.Images.LastWriteError << "\n";
            ok = false;
        }
    }
    return !ok ? 1 : limits.red ? 3 : 0;
}

}  // namespace
}  // namespace nimbra::cli

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::string error;
    auto options = nimbra::cli::ParseOptions(argc, argv, error);
    if (!options) return nimbra::cli::UsageError(error);
    if (options->help) {
        std::cout << nimbra::cli::Usage();
        return 0;
    }
    return nimbra::cli::Run(*options);
}
