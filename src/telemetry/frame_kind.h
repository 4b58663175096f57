// The kinds of frame the decoders tell apart by length.
#pragma once

namespace nimbra {

// Stored in the archive as these numbers: never renumber.
enum class FrameKind : int { Beacon = 0, Wod = 1, Image = 2, Other = 3 };

}  // namespace nimbra
