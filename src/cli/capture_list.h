// The capture files of a command line: files named directly, and the capture files inside
// folders named on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "readers/capture_readers.h"

namespace nimbra::cli {

struct CaptureList {
    std::vector<std::string> files;  // in argument order; folders' files in name order
    std::vector<std::string> notes;  // per folder: other files, folders, no capture; for stderr
    std::string error;               // a usage error: a file named directly of no known kind
};

// A folder gives every regular file inside (not below) whose extension names a capture kind
// (that kind when `kind` is given); other files, and the folders inside whatever their names,
// are skipped with a note each, and a folder that gives no capture says so. A file
// named directly is taken as it is; without `kind` its extension must name a kind.
CaptureList ExpandCaptureArguments(const std::vector<std::string>& arguments,
                                   std::optional<CaptureKind> kind);

}  // namespace nimbra::cli
