// nimbra-cli's sharing: a load's or a live session's frames queued in the archive's outbox and
// sent to the SiDS targets, and the commands on their own (--share-status, --share-flush,
// --fetch-satnogs, --export-kiss, --export-satnogs).
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "cli/options.h"
#include "readers/capture_readers.h"
#include "share/outbox.h"
#include "share/sids.h"

namespace nimbra::share {
class ShareService;
}

namespace nimbra::cli {

void AddShareOptions(CLI::App& app, Options& o);
// Which sharing options go together; empty when they do.
std::string ShareOptionsError(const Options& o);
// The help text's section.
extern const char* const kShareSection;

// True when the run is one of the commands on their own.
bool IsShareCommand(const Options& o);
int RunShareCommand(const Options& o);

// The frames of a load or live session on their way to the --share targets.
class ShareCommand {
  public:
    explicit ShareCommand(const Options& o);
    ~ShareCommand();
    bool Active() const { return active_; }
    // The hooks of one capture file, with each frame also kept to be queued.
    LoadHooks Wrap(LoadHooks hooks);
    // A live session: the frames are queued as they come and sent at once.
    void StartLive();
    void LiveFrame(const ReceivedFrame& frame);
    // After the load or session: queues the load's frames, sends what waits until all is
    // sent or --duration has passed, prints the outcome and returns the exit status
    // (`status` unless some frames still wait, then at least 1).
    int Finish(int status);

  private:
    bool Open();
    share::OutboxFrame Frame(const ReceivedFrame& frame) const;

    const Options& o_;
    bool active_ = false;
    bool failed_ = false;
    share::Reporter reporter_;
    std::unique_ptr<share::Outbox> outbox_;
    std::vector<std::int64_t> targets_;
    std::vector<share::OutboxFrame> pending_;
    std::unique_ptr<share::ShareService> service_;
};

}  // namespace nimbra::cli
