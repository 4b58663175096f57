// Band decisions for one value against its parameter's limits.
#include "limits/limit_set.h"

namespace nimbra {

// Red is checked before amber, so with redLow 0 and amberLow 5, value -1 gives red low at 0 and
// value 3 gives amber low at 5.
BandResult Classify(const ParameterLimits& l, double value) {
    if (l.redLow && value < *l.redLow) return {Band::Red, Side::Low, *l.redLow};
    if (l.redHigh && value > *l.redHigh) return {Band::Red, Side::High, *l.redHigh};
    if (l.amberLow && value < *l.amberLow) return {Band::Amber, Side::Low, *l.amberLow};
    if (l.amberHigh && value > *l.amberHigh) return {Band::Amber, Side::High, *l.amberHigh};
    return {};
}

// InLimits, and any value outside the three named ones, gives "in limits".
const char* BandName(Band band) {
    switch (band) {
        case Band::Red:
            return "red";
        case Band::Amber:
            return "amber";
        case Band::InLimits:
            break;
    }
    return "in limits";
}

const char* SideName(Side side) {
    return side == Side::Low ? "low" : "high";
}

// True only when all of the parameters have none of their four limits set.
bool LimitSet::Empty() const {
    for (const auto& l : limits_)
        if (l.Any()) return false;
    return true;
}

}  // namespace nimbra
