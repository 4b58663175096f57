// nimbra-cli --live's watch on each record: the key values on its line, --limits checked as it
// arrives (LIMIT lines at once) and --on-alert run for each value that enters red.
#pragma once

#include <memory>
#include <string>

#include "cli/options.h"
#include "limits/live_watch.h"
#include "telemetry/decoder_state.h"

namespace nimbra::cli {

class LiveWatchCommand {
  public:
    LiveWatchCommand(const Options& o, DecoderState& state);
    ~LiveWatchCommand();
    // Puts the watch in front of the state's sink (the streamed outputs, once they are named).
    void Attach();
    // What the frame just decoded adds to its line (see LiveWatch::TakeText).
    std::string TakeText() { return watch_ ? watch_->TakeText() : std::string(); }

  private:
    const Options& o_;
    DecoderState& state_;
    LimitSet limits_;
    std::unique_ptr<LiveWatch> watch_;
    std::unique_ptr<AlertCommand> command_;
};

}  // namespace nimbra::cli
