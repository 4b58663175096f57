// Limits per parameter and the band a value falls in: red, amber or in limits.
#pragma once

#include <array>
#include <optional>

#include "telemetry/catalogue.h"

namespace nimbra {

enum class Band { InLimits, Amber, Red };
enum class Side { Low, High };

// The four limits of one parameter; an empty one means no limit on that side.
struct ParameterLimits {
    std::optional<double> redLow, amberLow, amberHigh, redHigh;

    bool Any() const { return redLow || amberLow || amberHigh || redHigh; }
    bool operator==(const ParameterLimits&) const = default;
};

// Where a value stands: its band and, outside the limits, the side and the limit it crossed.
struct BandResult {
    Band band = Band::InLimits;
    Side side = Side::Low;
    double limit = 0;

    bool Outside() const { return band != Band::InLimits; }
};

// Red below red_low or above red_high, else amber below amber_low or above amber_high, else in
// limits; a value equal to a limit is inside it.
BandResult Classify(const ParameterLimits& limits, double value);

// "red", "amber" or "in limits"; "low" or "high".
const char* BandName(Band band);
const char* SideName(Side side);

// The limits of all parameters, by parameter number.
class LimitSet {
  public:
    const ParameterLimits& For(int parameter) const {
        return limits_[static_cast<size_t>(parameter)];
    }
    ParameterLimits& For(int parameter) { return limits_[static_cast<size_t>(parameter)]; }
    BandResult Classify(int parameter, double value) const {
        return nimbra::Classify(For(parameter), value);
    }
    // True when no parameter has any limit.
    bool Empty() const;
    bool operator==(const LimitSet&) const = default;

  private:
    std::array<ParameterLimits, kParameterCount> limits_{};
};

}  // namespace nimbra
