// nimbra-cli --live: a live session against a KISS TCP server, then the usual outputs.
#pragma once

#include <functional>

#include "cli/archive_command.h"
#include "cli/options.h"
#include "telemetry/decoder_state.h"

namespace nimbra::cli {

// Runs the session into `state` until SIGINT, SIGTERM, --duration or (with --once) the end of
// the connection, then calls `finish` (summary lines and outputs) and returns its exit status.
// With --once, a server that cannot be reached at all is exit status 1. Each frame also goes
// to `archive` (when --archive is given) as it arrives. `named` is called with the recording's
// name before the first byte, so the outputs can be written as the frames arrive.
int RunLive(const Options& o, DecoderState& state, ArchiveCommand& archive, bool ok,
            const std::function<void(const std::string& recording)>& named,
            const std::function<int(bool ok)>& finish);

}  // namespace nimbra::cli
