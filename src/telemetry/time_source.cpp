// Names of the time sources, as the summaries and the window show them.
#include "telemetry/time_source.h"

namespace nimbra {

const char* TimeSourceText(TimeSource source) {
    switch (source) {
        case TimeSource::KissTimeFrame:
            return "KISS time frame";
        case TimeSource::TextTimeLine:
            return "text time line";
        case TimeSource::SatnogsLine:
            return "SatNOGS line";
        case TimeSource::LiveArrival:
            return "live arrival";
        case TimeSource::None:
            break;
    }
    return "none";
}

}  // namespace nimbra
