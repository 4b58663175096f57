// The last step of a parameter selection: a newly pressed Shift or right mouse button charts the
// X/Y/Z triple of a triple member (and keeps the chart for any other parameter); otherwise the
// selected parameter's own chart is drawn.
#pragma once

#include <QString>

#include <optional>

#include "telemetry/decoder_state.h"
#include "ui/chart/chart_rules.h"

namespace nimbra::ui {

class ChartView;
class KeyStateTracker;

// Queries both keys (always both, so each loses its "pressed since" mark), then draws. Returns
// the new Label5 text when a single-parameter chart of a group with records was drawn, and
// nothing when Label5 is to keep its text. `taken`, if given, receives what the step did.
std::optional<QString> RunChartStep(ChartView& chart, KeyStateTracker& keys,
                                    const DecoderState& state, int index, bool bars,
                                    char decimalSeparator, ChartStep* taken = nullptr);

}  // namespace nimbra::ui
