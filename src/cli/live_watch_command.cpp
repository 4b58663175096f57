// The live watch for the command line: limits read once, alerts told on standard error.
#include "cli/live_watch_command.h"

#include <iostream>

#include "limits/limits_file.h"

namespace nimbra::cli {

LiveWatchCommand::LiveWatchCommand(const Options& o, DecoderState& state) : o_(o), state_(state) {
    if (!o.limitsFile.empty()) {
        // Bad lines are reported once, by the check at the end of the session.
        ParsedLimits parsed;
        if (LoadLimitsFile(o.limitsFile, parsed).ok) limits_ = parsed.limits;
    }
    if (!o.onAlert.empty()) command_ = std::make_unique<AlertCommand>(o.onAlert);
}

LiveWatchCommand::~LiveWatchCommand() {
    if (watch_ && state_.Sink == watch_.get()) state_.Sink = nullptr;
}

void LiveWatchCommand::Attach() {
    watch_ = std::make_unique<LiveWatch>(state_, limits_, state_.Sink);
    if (command_)
        watch_->onRed = [this](const RedAlert& alert) {
            std::string error;
            if (!command_->Run(alert, error))
                std::cerr << "nimbra-cli: --on-alert: " << error << std::endl;
        };
    state_.Sink = watch_.get();
}

}  // namespace nimbra::cli
