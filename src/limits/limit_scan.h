// A load checked against the limits: every value outside them in the command line's order, a
// per-parameter summary, and the search for the next record out of limits.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "limits/limit_set.h"
#include "telemetry/decoder_state.h"

namespace nimbra {

struct LimitAlert {
    Group group;
    std::int64_t record;
    const RecordTime* time;  // the record's time, owned by the state
    int parameter;
    double value;
    BandResult band;
};

// Every value of the current load outside its limits: first the WOD records, then the beacon
// records, in record order, parameters ascending within a record. Stops early when `visit`
// returns false.
void ForEachAlert(const DecoderState& state, const LimitSet& limits,
                  const std::function<bool(const LimitAlert&)>& visit);

// "LIMIT;group;record;time;parameter;caption;value;band;side;limit", numbers with ".".
std::string AlertLine(const LimitAlert& alert);

// How often one band happened for one parameter, and the times of its first and last record.
struct BandTally {
    std::int64_t records = 0;
    std::string first, last;
};
struct ParameterTally {
    BandTally amber, red;
};
using LimitSummary = std::array<ParameterTally, kParameterCount>;
LimitSummary SummarizeLimits(const DecoderState& state, const LimitSet& limits);
// One line per parameter with any amber or red record; a single line when there is none.
std::string SummaryText(const LimitSummary& summary, const LimitSet& limits);

// The record position found by a search, and the parameter and band that made it out of limits.
struct OutOfLimitsHit {
    std::int64_t position;
    int parameter;
    BandResult band;
};

// The next (step +1) or previous (step -1) position after `from` within 1..range, wrapping
// round and ending at `from` itself, where `parameter` is amber or red; without a parameter,
// where any parameter of either group is (the lowest parameter number is reported).
std::optional<OutOfLimitsHit> FindOutOfLimits(const DecoderState& state, const LimitSet& limits,
                                              std::int64_t from, std::int64_t range, int step,
                                              std::optional<int> parameter);

}  // namespace nimbra
