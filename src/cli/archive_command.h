// The command line's archive work around one load: the archive opened beside the readers, the
// frames of a live session, the merging of duplicate copies, the load of a range from the archive,
// and their summary lines.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_feeder.h"
#include "archive/live_archive.h"
#include "archive/reception_merger.h"
#include "cli/options.h"
#include "cli/summary.h"
#include "readers/capture_readers.h"

namespace nimbra::cli {

class ArchiveCommand {
  public:
    // Opens the archive when one is given (for a load of files, on the writer's thread); a
    // failure is reported on stderr and the load goes on without it.
    // `files`: the load's capture files, in the order loaded.
    ArchiveCommand(const Options& options, std::vector<ArchiveFeeder::File> files);

    // The hooks to read one capture file with.
    LoadHooks HooksFor(const std::string& file);
    // A live session from `server` ("HOST:PORT"): each frame goes to the archive as it comes.
    void StartLive(const std::string& server);
    void LiveFrame(const KissFrame& frame);
    // Also told of each live frame (the sharing), when set.
    std::function<void(const ReceivedFrame&)> onLiveFrame;
    // Commits the live frames received since the last commit (about once a second).
    void LiveTick();
    // A load of a range from the archive (no FILE, no live session): the name its outputs take
    // (--name, else from the range's first and last day); its folder is made. None otherwise.
    std::optional<std::string> RangeLoadName();
    // After the files: stores the last frames, decodes merged receptions, or (without FILE)
    // loads the range from the archive. false when something failed.
    bool Finish(DecoderState& state);
    // Every error the archive met, as said on standard error.
    const std::vector<std::string>& Errors() const { return errors_; }
    // "New frames: N", "Known frames: M", "Duplicates: N" as they apply.
    void PrintSummary(std::ostream& out) const;
    // The same counts for --json: "new_frames", "known_frames", "duplicates".
    void AddCounts(RunSummary& summary) const;

  private:
    ArchiveRange Range() const;
    void Error(const std::string& text);  // says it on standard error and keeps it

    const Options& options_;
    std::unique_ptr<Archive> archive_;
    bool archiveFailed_ = false;
    ReceptionMerger merger_;
    std::unique_ptr<ArchiveFeeder> feeder_;
    std::unique_ptr<LiveArchive> live_;
    bool liveFailureSaid_ = false;
    std::vector<std::string> errors_;
};

// nimbra-cli --archive DB --info.
// The range of --from and --to.
ArchiveRange RangeOf(const Options& options);

// The archive of --archive opened to read; nothing, and why on standard error, when it cannot be.
std::unique_ptr<Archive> OpenArchiveToRead(const Options& options);

int RunArchiveInfo(const Options& options);
// nimbra-cli --archive DB --check: 0 when nothing is damaged, 1 otherwise.
int RunArchiveCheck(const Options& options);

}  // namespace nimbra::cli
