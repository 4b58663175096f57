// Which parameters an overlay chart holds as the user Ctrl-clicks their option buttons, and
// which triple is the magnetometer's (for its magnitude |B|).
#pragma once

#include <optional>
#include <vector>

#include "telemetry/catalogue.h"

namespace nimbra::ui {

inline constexpr std::size_t kMaxOverlay = 4;

// The overlay after a Ctrl-click on `clicked`: `current` with `clicked` added (or taken out
// when it is in it already, but never below one), the parameter charted alone before (`held`,
// -1 for none) joining first when starting; a click of the other group than the overlay's
// starts afresh. At most four: the oldest is let go.
std::vector<int> NextOverlay(std::vector<int> current, int held, int clicked);

// The magnetometer's X/Y/Z triple of a group (its parameters in µT).
std::optional<XyzTriple> MagnetometerTriple(Group group);

}  // namespace nimbra::ui
