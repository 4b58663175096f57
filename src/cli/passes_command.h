// nimbra-cli --archive DB --passes [--from TIME] [--to TIME] [--pass-gap MINUTES] [--json]: the
// archive's passes, newest first, as a table or as JSON.
#pragma once

#include <ostream>
#include <vector>

#include "archive/passes.h"
#include "cli/options.h"

namespace nimbra::cli {

// One line per pass: start, end, frames per kind and the sources with their receptions.
void WritePassTable(const std::vector<Pass>& passes, std::ostream& out);
// {"passes": [{"start", "end", "frames": {"beacon", "wod", "image", "other"}, "sources":
// [{"source", "frames", "copies"}]}]}
void WritePassJson(const std::vector<Pass>& passes, std::ostream& out);

int RunArchivePasses(const Options& options);

}  // namespace nimbra::cli
