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

std::vector<SortedPoint> SortedPoints(const DecoderState& state, int index, char decimalSeparator) {
    const Group group = GroupOf(index);
    const std::int64_t count = state.Count(group);
    static const TelemetryRecord kEmpty{};
    std::vector<SortedPoint> points;
    points.reserve(static_cast<std::size_t>(count));
    for (std::int64_t r = 1; r <= count; ++r) {
        const TelemetryRecord* record = state.ValidRecord(group, r);
        if (record == nullptr) record = &kEmpty;
        SortedPoint p;
        p.item.reserve(record->Time.size() + 24);
        p.item = record->Time;
        p.timeLength = record->Time.size();
        p.item.push_back(';');
        AppendNumber(p.item, record->Value[static_cast<std::size_t>(index)], decimalSeparator);
        points.push_back(std::move(p));
    }
    const auto byText = [](const SortedPoint& a, const SortedPoint& b) { return a.item < b.item; };
    // Records of one capture mostly come in time order already: check before sorting.
    if (!std::is_sorted(points.begin(), points.end(), byText))
        std::sort(points.begin(), points.end(), byText);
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
