// The chart's fixed rules as plain functions: how many rows share a category label, the row
// label of a time text, the sorted "time;value" items of the single-parameter chart, and the
// choice the chart step makes from the key state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "telemetry/decoder_state.h"

namespace nimbra::ui {

// rows / divisor rounded to the nearest integer, a half going to the even neighbour
// (125 / 50 -> 2, 175 / 50 -> 4).
std::int64_t RoundHalfEven(std::int64_t rows, std::int64_t divisor);

// Rows per label and tick: 0 (automatic) up to `automaticUpTo` rows, else round-half-even of
// rows / divisor. The single chart uses 100 and 50, the triple chart 40 and 40.
std::int64_t LabelStepFor(std::int64_t rows, std::int64_t automaticUpTo, std::int64_t divisor);
inline std::int64_t SingleChartLabelStep(std::int64_t rows) {
    return LabelStepFor(rows, 100, 50);
}
inline std::int64_t TripleChartLabelStep(std::int64_t rows) {
    return LabelStepFor(rows, 40, 40);
}

// The 8 characters from the 12th on (the time of day of "2018-05-01 12:34:56"); a shorter
// text gives what is there from the 12th character on, or nothing.
std::string_view RowLabelOf(std::string_view time);

// One point of the single-parameter chart: its sorter item "time;value" and where the time ends.
// The time is kept apart from the value so a ';' inside a time text cannot shift the value.
struct SortedPoint {
    std::string item;
    std::size_t timeLength = 0;

    std::string_view Time() const { return std::string_view(item).substr(0, timeLength); }
    std::string_view ValueText() const { return std::string_view(item).substr(timeLength + 1); }
};

// Records 1..count of the group of `index`, as "Time;Value(index)" items (the value in the
// general number form) in ascending order of their whole text.
std::vector<SortedPoint> SortedPoints(const DecoderState& state, int index, char decimalSeparator);

// A value text read back in the form it was written (general number form, `decimalSeparator`).
double ReadNumberText(std::string_view text, char decimalSeparator);

// What the chart step does after a selection of `index`.
enum class ChartStep { DrawTriple, Keep, DrawSingle };
ChartStep ChartStepDecision(int index, bool shiftNewlyPressed, bool rightButtonNewlyPressed);

// Pen widths are held in the chart's width units; a pixel is ten of them, and never less than one
// pixel is drawn, so the line chart's 30 draws 3 px against the bars' 1 px outline.
double PenPixels(double widthUnits);

}  // namespace nimbra::ui
