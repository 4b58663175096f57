// nimbra-cli: one load and its exports without a window, for headless ground-station computers.
// It runs the same core code as the window's open commands and menu commands, so both write
// byte-identical files.
#include <algorithm>
#include <cctype>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/archive_command.h"
#include "cli/capture_list.h"
#include "cli/explain_command.h"
#include "cli/limits_command.h"
#include "cli/live_command.h"
#include "cli/options.h"
#include "cli/passes_command.h"
#include "cli/pictures_command.h"
#include "cli/share_command.h"
#include "cli/summary.h"
#include "io/file_io.h"
#include "io/path_order.h"
#include "io/xdg_paths.h"
#include "live/tcp_client.h"
#include "output/exports.h"
#include "output/streamed_outputs.h"
#include "readers/capture_readers.h"
#include "readers/streamed_load.h"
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

// One line naming the problem, and where the usage is told.
int UsageError(std::string why) {
    std::replace(why.begin(), why.end(), '\n', ' ');
    while (!why.empty() && why.back() == ' ')
        why.pop_back();
    std::cerr << "nimbra-cli: " << why << " (see nimbra-cli --help)\n";
    return 2;
}

// Collects what the run does and says it as it goes: written files on stdout (text mode, not
// quiet), errors on stderr always.
class Reporter {
  public:
    explicit Reporter(const Options& o) : o_(o) {}
    RunSummary summary;

    void Written(const std::string& path) {
        summary.outputs.push_back(path);
        if (!o_.json && !o_.quiet) std::cout << WrittenText(path) << "\n";
    }
    void Error(const std::string& text) {
        summary.errors.push_back(text);
        std::cerr << "nimbra-cli: " << text << "\n";
    }
    void Note(const std::string& text) {
        if (!o_.quiet) std::cerr << "nimbra-cli: " << text << "\n";
    }
    void Skipped(const std::string& text) {
        summary.skipped.push_back(text);
        Note(text);
    }
    // Reports an export's outcome.
    void Export(const ExportStatus& status) {
        for (const auto& path : status.written)
            Written(path);
        if (!status.ok) Error(status.text);
    }

  private:
    const Options& o_;
};

// The frame log goes through the same safe write as the exports.
ExportStatus WriteLog(const std::string& path, const std::string& log) {
    FileResult result = WriteFileAtomically(path, log);
    if (!result.ok) return {false, NotWrittenText(path, result.error), {}};
    return {true, WrittenText(path), {path}};
}

// Where the CSV and TLM outputs are named from: the last capture, or the same name in DIR.
std::string OutputsNamedAfter(const std::string& lastFile, const std::string& outDir) {
    if (outDir.empty()) return lastFile;
    return (std::filesystem::path(outDir) / std::filesystem::path(lastFile).filename()).string();
}

// What a run hands to Finish beside the decoder state: more summary lines, the outputs
// streamed during the load, and the frames kept for --explain.
struct FinishExtras {
    std::function<void(std::ostream&)> moreSummary;
    StreamedOutputs* streamed = nullptr;
    const RecordFrames* explained = nullptr;
};

int Finish(DecoderState& state, const Options& o, char separator, Reporter& report,
           const FinishExtras& extras);

int Run(const Options& o) {
    CaptureList captures = ExpandCaptureArguments(o.files, o.kind);
    if (!captures.error.empty()) return UsageError(captures.error);
    // Every usage error is found before anything is made, the archive included.
    if (!o.live.empty() && !ParseServerAddress(o.live))
        return UsageError("--live needs HOST:PORT with a port of 1 to 65535, not " + o.live);
    Reporter report(o);
    for (const auto& note : captures.notes)
        report.Skipped(note);
    std::vector<std::string> files = std::move(captures.files);
    SortCaptureFiles(files);  // the window's order
    const char separator = LocaleDecimalSeparator();
    auto kindOf = [&](const std::string& file) {
        return o.kind ? *o.kind : *KindFromExtension(file);
    };

    DecoderState state;
    // The img files are written only when asked for, never over an earlier run's.
    state.Images.writeFiles = !o.imagesDir.empty();
    if (state.Images.writeFiles) {
        std::error_code ec;
        std::filesystem::create_directories(o.imagesDir, ec);
        if (ec) report.Error(o.imagesDir + ": " + ec.message());
        state.Images.directory = o.imagesDir;
        state.Images.NumberAfterExistingFiles();
    }
    if (!o.outDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.outDir, ec);
        if (ec) report.Error(o.outDir + ": " + ec.message());
    }
    std::optional<RecordFrames> explained;
    if (o.explainRecord) state.Frames = &explained.emplace(state, *o.explainRecord);
    FinishExtras extras;
    extras.explained = explained ? &*explained : nullptr;
    std::vector<ArchiveFeeder::File> archived;
    for (const auto& f : files)
        archived.push_back({kindOf(f), f});
    ArchiveCommand archive(o, std::move(archived));
    ShareCommand share(o);
    auto finishArchive = [&] {
        archive.Finish(state);
        for (const auto& error : archive.Errors())  // said on standard error as they came
            report.summary.errors.push_back(error);
        archive.AddCounts(report.summary);
        extras.moreSummary = [&](std::ostream& out) { archive.PrintSummary(out); };
    };
    PreparePictures(o, state);

    // The CSV files and the log are written as the frames are decoded; the tables keep only what
    // --tlm reports, unless the limits check is to scan every record.
    std::unique_ptr<StreamedOutputs> outputs;
    auto streamInto = [&](const std::string& namedAfter) {
        outputs = std::make_unique<StreamedOutputs>(OutputsNamedAfter(namedAfter, o.outDir), o.csv,
                                                    o.logFile, separator);
        state.Sink = outputs.get();
        extras.streamed = outputs.get();
        if (o.limitsFile.empty()) {
            state.BeaconRecords.KeepOnly(o.tlmRecord.value_or(0));
            state.WodRecords.KeepOnly(o.tlmRecord.value_or(0));
        }
    };
    if (!o.live.empty()) {
        share.StartLive();
        archive.onLiveFrame = [&](const ReceivedFrame& frame) { share.LiveFrame(frame); };
        return share.Finish(RunLive(o, state, archive, report.summary.errors.empty(), streamInto,
                       [&](bool fine) {
                           if (!fine)
                               report.summary.errors.push_back(
                                   "live session: see the messages above");
                           finishArchive();
                           return Finish(state, o, separator, report, extras);
                       }));
    }

    // One open command: the counters restart, then every file in list order.
    if (!files.empty()) streamInto(files.back());
    const auto rangeName = archive.RangeLoadName();
    if (rangeName) {
        state.CurrentFile = *rangeName;
        streamInto(*rangeName);
    }
    state.ResetCounters();
    for (const auto& f : files) {
        state.CurrentFile = f;
        const std::int64_t before = state.FrameCount();
        // Frames a merging load holds back to decode once per reception count for their file.
        std::int64_t heldBack = 0;
        LoadHooks hooks = archive.HooksFor(f);
        if (hooks.onFrame)
            hooks.onFrame = [&heldBack, hold = std::move(hooks.onFrame)](const ReceivedFrame& r) {
                if (hold(r)) return true;
                ++heldBack;
                return false;
            };
        LoadResult result = StreamCaptureFile(state, kindOf(f), f, share.Wrap(std::move(hooks)));
        FileRead read{f, KindName(kindOf(f)), state.FrameCount() - before + heldBack, "",
                      result.notHex};
        if (!result.ok) {
            read.error = result.error;
            report.Error(f + ": " + result.error);
        }
        report.summary.files.push_back(read);
    }
    finishArchive();
    return share.Finish(Finish(state, o, separator, report, extras));
}

// The summary lines and the outputs asked for, after a load or a live session.
int Finish(DecoderState& state, const Options& o, char separator, Reporter& report,
           const FinishExtras& extras) {
    RunSummary& sum = report.summary;
    sum.beacon = state.Count(Group::Beacon);
    sum.wod = state.Count(Group::Wod);
    sum.image = state.ImageFrameCount;
    sum.other = state.OtherFrameCount;
    if (!o.json && !o.quiet) {
        std::cout << CountsText(sum) << NotHexText(sum);
        if (extras.moreSummary) extras.moreSummary(std::cout);
    }

    // Every chunk 0 tried one picture file.
    for (const auto& path : state.Images.FilesWritten)
        report.Written(path);
    if (state.Images.FailedWrites > 0)
        report.Error(
            std::to_string(state.Images.FailedWrites) + " picture file(s) could not be written" +
            (state.Images.LastWriteError.empty() ? ""
                                                 : " (last: " + state.Images.LastWriteError + ")"));

    std::ostream silent(nullptr);  // --json and --quiet: no picture lines on stdout
    if (!ReportPictures(o, state, o.json || o.quiet ? silent : std::cout, std::cerr))
        sum.errors.push_back("pictures could not be written");

    LimitsCheck limits;
    nlohmann::json alerts = nlohmann::json::array();
    if (!o.limitsFile.empty()) {
        limits = o.json ? CheckLimitsFileJson(state, o.limitsFile, alerts, std::cerr)
                        : CheckLimitsFile(state, o.limitsFile, std::cout, std::cerr);
        if (!limits.ok) sum.errors.push_back(limits.error);
    }
    if (extras.explained &&
        !WriteExplanation(state, *extras.explained, o.json ? silent : std::cout, std::cerr))
        sum.errors.push_back("--explain: see the messages above");

    // Nothing was loaded (an archive that could not be opened for a range load): its error
    // was said, and there are no outputs to name.
    const bool loaded = !state.CurrentFile.empty();
    const std::string named = OutputsNamedAfter(state.CurrentFile, o.outDir);
    if (o.csv && loaded) {
        const std::string capture = state.CurrentFile;
        state.CurrentFile = named;
        report.Export(extras.streamed ? extras.streamed->FinishCsv() : WriteCsvFiles(state, separator));
        state.CurrentFile = capture;
    }
    if (o.tlmRecord && loaded) {
        const std::int64_t records = std::max(sum.beacon, sum.wod);
        if (*o.tlmRecord > records)
            report.Error("--tlm " + std::to_string(*o.tlmRecord) + ": the load has only " +
                         std::to_string(records) + " record(s); no report written");
        else
            report.Export(
                WriteTlmFile(named, PanelTextsForPosition(state, *o.tlmRecord, separator)));
    }
    if (!o.logFile.empty() && loaded)
        report.Export(extras.streamed ? extras.streamed->FinishLog(state.FrameLog)
                               : WriteLog(o.logFile, state.FrameLog));

    // As when the window is left: the picture assembled so far is written once.
    if (state.Images.writeFiles) {
        if (state.Images.WriteCurrentPicture())
            report.Written(state.Images.FilesWritten.back());
        else
            report.Error(state.Images.LastWriteError);
    }

    if (o.json) std::cout << SummaryJson(sum, o.limitsFile.empty() ? nullptr : &alerts);
    return !sum.errors.empty() ? 1 : limits.red ? 3 : 0;
}

}  // namespace
}  // namespace nimbra::cli

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // A file size limit (ulimit -f) then fails the write that reaches it, which is reported
    // like a full disk, instead of ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string error;
    auto options = nimbra::cli::ParseOptions(argc, argv, error);
    if (!options) return nimbra::cli::UsageError(error);
    if (options->help) {
        std::cout << nimbra::cli::Usage();
        return 0;
    }
    if (options->version) {
        std::cout << "nimbra-cli " NIMBRA_VERSION "\n";
        return 0;
    }
    if (options->archive.passes) return nimbra::cli::RunArchivePasses(*options);
    if (options->archive.info) return nimbra::cli::RunArchiveInfo(*options);
    if (options->archive.check) return nimbra::cli::RunArchiveCheck(*options);
    if (nimbra::cli::IsShareCommand(*options)) return nimbra::cli::RunShareCommand(*options);
    return nimbra::cli::Run(*options);
}
