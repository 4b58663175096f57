// Names of the time sources, as the summaries and the window show them.
#include "telemetry/time_source.h"

namespace nimbra {

// Each named source maps to its own text; TimeSource::None and any other value cast to the enum
// leave the switch and get "none" from the return below it.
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

// The WOD flag is tested before the source, so a WOD record names the on-board clock whatever
// source it carries; for a beacon, None or an unlisted value falls through to "no reception time".
const char* RecordTimeOrigin(bool wod, TimeSource source) {
    if (wod) return "time from the satellite's own clock (WOD)";
    switch (source) {
        case TimeSource::KissTimeFrame:
            return "time from a KISS time frame";
        case TimeSource::TextTimeLine:
            return "time from a gr-satellites time line";
        case TimeSource::SatnogsLine:
            return "time from a SatNOGS line (whole seconds)";
        case TimeSource::LiveArrival:
            return "time of arrival of the live frame";
        case TimeSource::None:
            break;
    }
    return "no reception time";
}

}  // namespace nimbra
