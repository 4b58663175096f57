// nimbra-cli's archive options at work: adding a load, merging copies, loading a range, --info.
#include "cli/archive_command.h"

#include <cctype>
#include <filesystem>
#include <iostream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "archive/archive_load.h"
#include "telemetry/unix_time.h"

namespace nimbra::cli {
namespace {

std::string TimeText(const std::optional<std::int64_t>& ms) {
    // A missing or negative time prints "none", so FormatUnixMillis only ever gets a non-negative
    // value.
    return ms && *ms >= 0 ? FormatUnixMillis(static_cast<std::uint64_t>(*ms)) : "none";
}

// {"archive": path, "frames": {"beacon", "wod", "image", "other"}, "first": time or null,
// "last": ..., "sources": [{"source", "frames"}]}, followed by a line end.
std::string InfoJson(const std::string& path, const ArchiveInfo& info) {
    // The same rule as TimeText, except that the JSON has null where the text has "none".
    auto time = [](const std::optional<std::int64_t>& ms) {
        return ms && *ms >= 0 ? nlohmann::ordered_json(TimeText(ms)) : nlohmann::ordered_json();
    };
    nlohmann::ordered_json j;
    j["archive"] = path;
    static const char* const kKinds[4] = {"beacon", "wod", "image", "other"};  // as "counts"
    // Slot k of framesByKind gives the k-th name, in the same order the text form uses.
    for (int k = 0; k < 4; ++k)
        j["frames"][kKinds[k]] = info.framesByKind[k];
    j["first"] = time(info.firstMs);
    j["last"] = time(info.lastMs);
    j["sources"] = nlohmann::ordered_json::array();
    for (const auto& s : info.sources)
        j["sources"].push_back({{"source", s.source}, {"frames", s.frames}});
    // Indent of 2 and no ASCII escaping; invalid UTF-8, for example in a source name, is replaced
    // with U+FFFD instead of making dump throw.
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace

ArchiveCommand::ArchiveCommand(const Options& options, std::vector<ArchiveFeeder::File> files)
    : options_(options) {
    const ArchiveOptions& a = options.archive;
    // Without --archive, nothing is opened or fed; the dedup merging still goes through merger_.
    if (a.path.empty()) return;
    Archive::Options open;
    open.createFolder = false;  // a path given is used as given: a mistyped folder is an error
    // A load of files with no live session: the feeder owns the archive, archive_ stays null, and
    // so neither RangeLoadName nor the range load in Finish runs.
    if (!options.files.empty() && options.live.empty()) {
        // The writer opens the archive itself, beside the load (a failure is said at the end).
        feeder_ = std::make_unique<ArchiveFeeder>(a.path, open, std::move(files));
        return;
    }
    // Otherwise this is a live session or a range load; only the range load, with neither files
    // nor live, opens read-only.
    open.readOnly = options.files.empty() && options.live.empty();  // a range load only reads
    std::string error;
    archive_ = Archive::Open(a.path, error, open);
    // The load goes on without the archive, but Finish will return false.
    if (!archive_) {
        Error(error);
        archiveFailed_ = true;
    }
}

LoadHooks ArchiveCommand::HooksFor(const std::string& file) {
    // The archive reads the files again on its own thread, beside the load.
    LoadHooks hooks;
    // A merging load collects its frames, to decode each reception once at the end.
    if (options_.archive.dedup) hooks.onFrame = merger_.HookFor(file);
    return hooks;
}

void ArchiveCommand::StartLive(const std::string& server) {
    // With no archive open, live_ stays null and LiveFrame only passes frames to onLiveFrame.
    if (archive_) live_ = std::make_unique<LiveArchive>(*archive_, server);
}

void ArchiveCommand::LiveFrame(const KissFrame& frame) {
    // The sharing hook gets every live frame, even when the archive has failed.
    if (onLiveFrame) onLiveFrame(LiveReceivedFrame(frame));
    // Only the first failure is said; live_ is kept and later frames still go to Add, without
    // another message.
    if (live_ && !live_->Add(frame) && !liveFailureSaid_) {
        Error(live_->Error() + " The session goes on without it.");
        liveFailureSaid_ = true;
    }
}

void ArchiveCommand::LiveTick() {
    if (live_ && !live_->Tick() && !liveFailureSaid_) {
        Error(live_->Error() + " The session goes on without it.");
        liveFailureSaid_ = true;
    }
}

void ArchiveCommand::Error(const std::string& text) {
    std::cerr << "nimbra-cli: " << text << "\n";
    errors_.push_back(text);
}

ArchiveRange ArchiveCommand::Range() const { return RangeOf(options_); }

std::optional<std::string> ArchiveCommand::RangeLoadName() {
    // A name is given only for a range load: no files, no live session, and an opened archive.
    if (!options_.files.empty() || !options_.live.empty() || !archive_) return std::nullopt;
    std::string name = options_.archive.name;
    if (name.empty()) {
        const auto span = archive_->SpanOf(Range());
        // When the archive has no span for the range, a default TimeSpan is used for the name.
        name = ArchiveLoadName(Range(), span.value_or(TimeSpan{}));
    }
    const auto folder = std::filesystem::path(name).parent_path();
    std::error_code ec;
    // A failure to make the folder is ignored here.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    return name;
}

bool ArchiveCommand::Finish(DecoderState& state) {
    // An archive that failed to open already makes the run fail.
    bool ok = !archiveFailed_;
    if (live_ && !live_->Finish()) {
        // A live failure already said during the session is not said again, but it still makes
        // Finish return false.
        if (!liveFailureSaid_) Error(live_->Error());
        ok = false;
    }
    if (feeder_ && !feeder_->Finish()) {
        Error(feeder_->Error());
        ok = false;
    }
    // The merged receptions are decoded after the live session and the feeder have finished, and
    // before any range load.
    if (options_.archive.dedup) DecodeReceptions(state, merger_);
    if (options_.files.empty() && options_.live.empty() && archive_) {
        const ArchiveLoadResult loaded =
            LoadArchiveRange(state, *archive_, Range(), /*keepOrigins=*/false);
        if (!loaded.ok) {
            Error(loaded.error);
            ok = false;
        }
    }
    return ok;
}

void ArchiveCommand::PrintSummary(std::ostream& out) const {
    if (live_) {
        out << "New frames: " << live_->NewFrames() << "\n"
            << "Known frames: " << live_->KnownFrames() << "\n";
    }
    // The feeder's counts appear only when it managed to open the archive.
    if (feeder_ && feeder_->Opened()) {
        out << "New frames: " << feeder_->NewFrames() << "\n"
            << "Known frames: " << feeder_->KnownFrames() << "\n";
        for (const auto& file : feeder_->Completed())
            out << "Completed an interrupted import of " << file << "\n";
    }
    // With dedup the line is printed even when the count is zero.
    if (options_.archive.dedup) out << "Duplicates: " << merger_.Duplicates() << "\n";
}

void ArchiveCommand::AddCounts(RunSummary& summary) const {
    if (live_) {
        summary.moreCounts.emplace_back("new_frames", live_->NewFrames());
        summary.moreCounts.emplace_back("known_frames", live_->KnownFrames());
    }
    if (feeder_ && feeder_->Opened()) {
        summary.moreCounts.emplace_back("new_frames", feeder_->NewFrames());
        summary.moreCounts.emplace_back("known_frames", feeder_->KnownFrames());
        summary.moreCounts.emplace_back("completed_imports",
                                        static_cast<std::int64_t>(feeder_->Completed().size()));
    }
    if (options_.archive.dedup) summary.moreCounts.emplace_back("duplicates", merger_.Duplicates());
}

ArchiveRange RangeOf(const Options& options) {
    ArchiveRange range;
    range.fromMs = options.archive.fromMs;
    range.toMs = options.archive.toMs;
    return range;
}

std::unique_ptr<Archive> OpenArchiveToRead(const Options& options) {
    std::string error;
    Archive::Options open;
    open.readOnly = true;
    auto archive = Archive::Open(options.archive.path, error, open);
    // The caller only gets nullptr, so the reason is said here.
    if (!archive) std::cerr << "nimbra-cli: " << error << "\n";
    return archive;
}

int RunArchiveInfo(const Options& options) {
    auto archive = OpenArchiveToRead(options);
    if (!archive) return 1;
    const auto info = archive->Info();
    if (!info) {
        std::cerr << "nimbra-cli: " << archive->Error() << "\n";
        return 1;
    }
    if (options.json) {
        std::cout << InfoJson(archive->Path(), *info);
        return 0;
    }
    std::cout << "Archive: " << archive->Path() << "\n";
    for (int k = 0; k < 4; ++k) {
        std::string kind = FrameKindText(static_cast<FrameKind>(k));
        // The kind's first letter is upper-cased for the text form; the JSON keeps its own
        // lower-case names.
        kind[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0])));
        std::cout << kind << " frames: " << info->framesByKind[k] << "\n";
    }
    std::cout << "First reception: " << TimeText(info->firstMs) << "\n"
              << "Last reception: " << TimeText(info->lastMs) << "\n"
              << "Sources: " << info->sources.size() << "\n";
    for (const auto& s : info->sources)
        std::cout << "  " << s.source << ": " << s.frames << " frames\n";
    // The counts are still printed first; damage then makes the exit code 1.
    if (info->damage.Any()) {
        std::cerr << "nimbra-cli: " << archive->Path() << ": " << info->damage.Text() << "\n";
        return 1;
    }
    return 0;
}

int RunArchiveCheck(const Options& options) {
    auto archive = OpenArchiveToRead(options);
    if (!archive) return 1;
    const CheckReport report = archive->Check();
    std::cout << "Archive: " << archive->Path() << "\n";
    for (const auto& line : report.sqlite)
        std::cout << "SQLite's check: " << line << "\n";
    std::cout << "Frames checked: " << report.entries << "\n";
    if (report.damage.Any()) std::cout << "Damaged: " << report.damage.Text() << "\n";
    if (!report.unreadable.empty()) std::cout << "Unreadable: " << report.unreadable << "\n";
    std::cout << (report.Sound() ? "Nothing is damaged.\n" : "The archive is damaged.\n");
    // Sound() decides both the closing line and the exit code.
    return report.Sound() ? 0 : 1;
}

}  // namespace nimbra::cli
