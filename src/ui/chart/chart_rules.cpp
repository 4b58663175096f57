// Plain rules of the charts; no widget code here, so they are tested on their own.
#include "ui/chart/chart_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "telemetry/number_format.h"

namespace nimbra::ui {

std::int64_t RoundHalfEven(std::int64_t rows, std::int64_t divisor) {
    std::int64_t q = rows / divisor;
    std::int64_t twiceRest = 2 * (rows % divisor);
    if (twiceRest > divisor || (twiceRest == divisor && q % 2 != 0)) ++q;
    return q;
}

std::int64_t LabelStepFor(std::int64_t rows, std::int64_t automaticUpTo, std::int64_t divisor) {
    return rows > automaticUpTo ? RoundHalfEven(rows, divisor) : 0;
}

std::string_view RowLabelOf(std::string_view time) {
    constexpr std::size_t kFirst = 11, kLength = 8;  // characters 12 to 19, counted from 1
    return time.size() > kFirst ? time.substr(kFirst, kLength) : std::string_view{};
}

std::vector<std::string> SortedPointList::Items() const {
    std::vector<std::string> items;
    items.reserve(size());
    for (const SortedPoint p : *this)
        items.emplace_back(p.item);
    return items;
}

SortedPointList SortedPoints(const DecoderState& state, int index, char decimalSeparator) {
    const Group group = GroupOf(index);
    const std::int64_t count = state.Count(group);
    SortedPointList points;
    points.entries_.reserve(static_cast<std::size_t>(count));
    points.text_.reserve(static_cast<std::size_t>(count) * 40);  // a 19-character time and a value
    const auto value = static_cast<std::size_t>(index);
    // The table is far larger than the caches and every record lies a few cache lines from the
    // next: asking for records a little ahead lets their loads overlap instead of queueing.
    constexpr std::int64_t kAhead = 8;
    for (std::int64_t r = 1; r <= count; ++r) {
        if (r + kAhead <= count)
            if (const TelemetryRecord* ahead = state.ValidRecord(group, r + kAhead)) {
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead->Frame().data());
            }
        if (r + kAhead / 2 <= count)
            if (const TelemetryRecord* soon = state.ValidRecord(group, r + kAhead / 2))
                __builtin_prefetch(soon->Time.data());
        const TelemetryRecord* record = state.ValidRecord(group, r);
        if (record == nullptr) record = &TelemetryRecord::Empty();
        SortedPointList::Entry e;
        e.start = points.text_.size();
        e.timeLength = record->Time.size();
        points.text_ += record->Time;
        points.text_.push_back(';');
        AppendNumber(points.text_, record->Value[value], decimalSeparator);
        e.length = points.text_.size() - e.start;
        points.entries_.push_back(e);
    }
    const std::string_view text = points.text_;
    const auto byText = [text](const SortedPointList::Entry& a, const SortedPointList::Entry& b) {
        return text.substr(a.start, a.length) < text.substr(b.start, b.length);
    };
    // Records of one capture mostly come in time order already: check before sorting.
    if (!std::is_sorted(points.entries_.begin(), points.entries_.end(), byText))
        std::sort(points.entries_.begin(), points.entries_.end(), byText);
    return points;
}

double ReadNumberText(std::string_view text, char decimalSeparator) {
    // Number texts are short: read them from the stack, without a string per row.
    char buffer[64];
    std::string longer;
    char* plain = buffer;
    if (text.size() > sizeof buffer) {
        longer.assign(text);
        plain = longer.data();
    } else {
        text.copy(buffer, text.size());
    }
    std::replace(plain, plain + text.size(), decimalSeparator, '.');
    double value = std::numeric_limits<double>::quiet_NaN();
    // from_chars ignores the process locale, which the toolkit sets from the environment.
    std::from_chars(plain, plain + text.size(), value);
    return value;
}

ChartStep ChartStepDecision(int index, bool shiftNewlyPressed, bool rightButtonNewlyPressed) {
    if (!shiftNewlyPressed && !rightButtonNewlyPressed) return ChartStep::DrawSingle;
    return FindXyzTriple(index) ? ChartStep::DrawTriple : ChartStep::Keep;
}

double PenPixels(double widthUnits) {
    return std::max(1.0, widthUnits / 10.0);
}

}  // namespace nimbra::ui
