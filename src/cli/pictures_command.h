// nimbra-cli --pictures: the assembled pictures written into a folder, one line per picture.
#pragma once

#include <iosfwd>

#include "cli/options.h"
#include "telemetry/decoder_state.h"

namespace nimbra::cli {

// Before the load: the pictures go into --pictures DIR; without it none are written.
void PreparePictures(const Options& options, DecoderState& state);

// After the load: writes what is not yet written and prints one line per picture in reception
// order, "picture TIME: SUMMARY". Returns false when a picture could not be written (said once
// on `err`).
bool ReportPictures(const Options& options, DecoderState& state, std::ostream& out,
                    std::ostream& err);

}  // namespace nimbra::cli
