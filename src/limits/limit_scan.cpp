// Checks the records of a load against the limits.
#include "limits/limit_scan.h"

#include "telemetry/number_format.h"

namespace nimbra {
namespace {

// Any group other than Beacon uses the WOD range.
int FirstParameter(Group g) {
    return g == Group::Beacon ? kFirstBeaconParameter : kFirstWodParameter;
}
int LastParameter(Group g) {
    return g == Group::Beacon ? kLastBeaconParameter : kLastWodParameter;
}

// The first parameter of record `n` of group `g` (or only `only`) outside its limits.
std::optional<OutOfLimitsHit> CheckRecord(const DecoderState& state, const LimitSet& limits,
                                          Group g, std::int64_t n, std::optional<int> only) {
    // A record that ValidRecord refuses never counts as out of limits.
    const TelemetryRecord* r = state.ValidRecord(g, n);
    if (!r) return std::nullopt;
    const int first = only ? *only : FirstParameter(g);
    const int last = only ? *only : LastParameter(g);
    // Ascending, so the hit reported is the lowest-numbered parameter outside its limits. With
    // `only`, just that one parameter is checked.
    for (int p = first; p <= last; ++p) {
        const BandResult b = limits.Classify(p, r->Value[static_cast<size_t>(p)]);
        if (b.Outside()) return OutOfLimitsHit{n, p, b};
    }
    return std::nullopt;
}

void Tally(BandTally& t, std::string_view time) {
    // The post-increment sees 0 only on the first call, so `first` is set once and `last` on every
    // call. Both follow the order ForEachAlert visits.
    if (t.records++ == 0) t.first = time;
    t.last = time;
}

}  // namespace

void ForEachAlert(const DecoderState& state, const LimitSet& limits,
                  const std::function<bool(const LimitAlert&)>& visit) {
    // With no limits at all, `visit` is never called.
    if (limits.Empty()) return;
    for (Group g : {Group::Wod, Group::Beacon}) {
        const std::int64_t count = state.Count(g);
        for (std::int64_t n = 1; n <= count; ++n) {
            const TelemetryRecord* r = state.ValidRecord(g, n);
            if (!r) continue;
            for (int p = FirstParameter(g); p <= LastParameter(g); ++p) {
                const double value = r->Value[static_cast<size_t>(p)];
                const BandResult b = limits.Classify(p, value);
                // A false from `visit` returns at once, skipping the rest of this record, this
                // group and the next group.
                if (b.Outside() && !visit({g, n, &r->Time, p, value, b})) return;
            }
        }
    }
}

std::string AlertLine(const LimitAlert& a) {
    std::string line = "LIMIT;";
    line += a.group == Group::Wod ? "wod;" : "beacon;";
    // The time is read through the pointer, so `a` must not outlive the state's records.
    line += std::to_string(a.record) + ";" + a.time->Str() + ";" + std::to_string(a.parameter) + ";";
    line += ParameterCatalogue[static_cast<size_t>(a.parameter)].caption;
    line += ';';
    AppendNumber(line, a.value);
    line += std::string(";") + BandName(a.band.band) + ";" + SideName(a.band.side) + ";";
    AppendNumber(line, a.band.limit);
    return line;
}

LimitSummary SummarizeLimits(const DecoderState& state, const LimitSet& limits) {
    LimitSummary summary{};
    // The callback always returns true, so every alert of the load is tallied.
    ForEachAlert(state, limits, [&](const LimitAlert& a) {
        ParameterTally& t = summary[static_cast<size_t>(a.parameter)];
        // Only outside values reach here, so anything not red is amber.
        Tally(a.band.band == Band::Red ? t.red : t.amber, *a.time);
        return true;
    });
    return summary;
}

std::string SummaryText(const LimitSummary& summary, const LimitSet& limits) {
    // Lines end in CR LF, here and below.
    if (limits.Empty()) return "Limits: none set.\r\n";
    std::string out = "Limits: records out of limits per parameter\r\n";
    bool any = false;
    auto band = [](const char* name, const BandTally& t) {
        if (t.records == 0) return std::string(name) + " 0";
        return std::string(name) + " " + std::to_string(t.records) + " (first " + t.first +
               ", last " + t.last + ")";
    };
    for (int p = 0; p < kParameterCount; ++p) {
        const ParameterTally& t = summary[static_cast<size_t>(p)];
        // Parameters without any amber or red record get no line.
        if (t.amber.records == 0 && t.red.records == 0) continue;
        any = true;
        const Parameter& info = ParameterCatalogue[static_cast<size_t>(p)];
        out += "  " + std::to_string(p) + " " + std::string(info.caption) +
               (info.group == Group::Wod ? " (WOD): " : " (beacon): ") + band("amber", t.amber) +
               "; " + band("red", t.red) + "\r\n";
    }
    if (!any) out += "  every value within its limits\r\n";
    return out;
}

std::optional<OutOfLimitsHit> FindOutOfLimits(const DecoderState& state, const LimitSet& limits,
                                              std::int64_t from, std::int64_t range, int step,
                                              std::optional<int> parameter) {
    if (range < 1 || limits.Empty()) return std::nullopt;
    // A parameter with no limit on any side can never be outside, so the scan is skipped.
    if (parameter && !limits.For(*parameter).Any()) return std::nullopt;
    // An invalid `from` starts just off the range, so the first position checked is 1 (step +1) or
    // `range` (step -1). With range 5, from 0 and step +1, positions 1 to 5 are checked.
    std::int64_t v = from < 1 || from > range ? (step > 0 ? 0 : range + 1) : from;
    // `range` steps of ±1 visit each position once and end on `from`. With from 3, range 5 and
    // step +1, the order is 4, 5, 1, 2, 3.
    for (std::int64_t i = 0; i < range; ++i) {
        v += step;
        if (v > range) v = 1;
        if (v < 1) v = range;
        if (parameter) {
            // Only the group the parameter belongs to is checked at this position.
            if (auto hit = CheckRecord(state, limits, GroupOf(*parameter), v, parameter))
                return hit;
            continue;
        }
        // Parameters ascending: the beacon's come first.
        if (auto hit = CheckRecord(state, limits, Group::Beacon, v, std::nullopt)) return hit;
        // The WOD group is checked only when the beacon record has no hit.
        if (auto hit = CheckRecord(state, limits, Group::Wod, v, std::nullopt)) return hit;
    }
    return std::nullopt;
}

}  // namespace nimbra
