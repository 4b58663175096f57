// The chart step of a selection, between the key-state tracker and the chart.
#include "ui/chart/chart_step.h"

#include "ui/chart/chart_view.h"
#include "ui/chart/key_state_tracker.h"

namespace nimbra::ui {

std::optional<QString> RunChartStep(ChartView& chart, KeyStateTracker& keys,
                                    const DecoderState& state, int index, bool bars,
                                    char decimalSeparator, ChartStep* taken) {
    const bool shift = keys.TakeNewPress(TrackedKey::Shift);
    const bool right = keys.TakeNewPress(TrackedKey::RightButton);
    const ChartStep step = ChartStepDecision(index, shift, right);
    // The decision is reported before any drawing, so a caller learns the step even when nothing
    // is drawn.
    if (taken) *taken = step;
    switch (step) {
        case ChartStep::DrawTriple:
            chart.DrawXyzChart(state, *FindXyzTriple(index));
            return std::nullopt;
        // Keep leaves both the chart and Label5 as they were.
        case ChartStep::Keep:
            return std::nullopt;
        case ChartStep::DrawSingle:
            break;
    }
    // DrawSingle ends here. DrawParameterChart returns nothing for an index outside the catalogue
    // or a group without records, so Label5 keeps its text then.
    return chart.DrawParameterChart(state, index, bars, decimalSeparator);
}

}  // namespace nimbra::ui
