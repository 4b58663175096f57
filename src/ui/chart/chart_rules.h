// The chart's fixed rules as plain functions: how many rows share a category label, the row
// label of a time text, the sorted "time;value" items of the single-parameter chart, and the
// choice the chart step makes from the key state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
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
    std::string_view item;
    std::size_t timeLength = 0;

    std::string_view Time() const { return item.substr(0, timeLength); }
    std::string_view ValueText() const { return item.substr(timeLength + 1); }
};

// The sorter's items in ascending order of their whole text, all in one block of text: a chart
// of 50,000 records needs no 50,000 strings.
class SortedPointList {
  public:
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = SortedPoint;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = SortedPoint;

        Iterator() = default;
        Iterator(const SortedPointList* list, std::size_t i) : list_(list), i_(i) {}
        SortedPoint operator*() const { return (*list_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++i_;
            return before;
        }
        bool operator==(const Iterator& other) const { return i_ == other.i_; }

      private:
        const SortedPointList* list_ = nullptr;
        std::size_t i_ = 0;
    };

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    SortedPoint operator[](std::size_t i) const {
        const Entry& e = entries_[i];
        return {std::string_view(text_).substr(e.start, e.length), e.timeLength};
    }
    SortedPoint front() const { return (*this)[0]; }
    SortedPoint back() const { return (*this)[size() - 1]; }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }
    // The items as strings, as the sorter list holds them.
    std::vector<std::string> Items() const;

  private:
    friend SortedPointList SortedPoints(const DecoderState&, int, char);
    struct Entry {
        std::size_t start = 0, length = 0, timeLength = 0;
    };
    std::string text_;
    std::vector<Entry> entries_;
};

// Records 1..count of the group of `index`, as "Time;Value(index)" items (the value in the
// general number form) in ascending order of their whole text.
SortedPointList SortedPoints(const DecoderState& state, int index, char decimalSeparator);

// A value text read back in the form it was written (general number form, `decimalSeparator`).
double ReadNumberText(std::string_view text, char decimalSeparator);

// What the chart step does after a selection of `index`.
enum class ChartStep { DrawTriple, Keep, DrawSingle };
ChartStep ChartStepDecision(int index, bool shiftNewlyPressed, bool rightButtonNewlyPressed);

// Pen widths are held in the chart's width units; a pixel is ten of them, and never less than one
// pixel is drawn, so the line chart's 30 draws 3 px against the bars' 1 px outline.
double PenPixels(double widthUnits);

}  // namespace nimbra::ui
