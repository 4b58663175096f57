// Reading a capture file for a streamed load: KISS and text files are read in chunks, a SatNOGS
// export is mapped, not copied, with the part already read given back as the reader moves on,
// so memory does not grow with the file.
#pragma once

#include <string>

#include "readers/capture_readers.h"

namespace nimbra {

// Reads a capture file of `kind` with its reader (every Load...File goes through here); the
// part of the file behind the progress point is released before the caller's progress hooks
// run.
LoadResult StreamCaptureFile(DecoderState& state, CaptureKind kind, const std::string& path,
                             LoadHooks hooks = {});

}  // namespace nimbra
