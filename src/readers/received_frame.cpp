// Names of the time sources and frame kinds, as the summaries and the window show them.
#include "readers/received_frame.h"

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

const char* FrameKindText(FrameKind kind) {
    switch (kind) {
        case FrameKind::Beacon:
            return "beacon";
        case FrameKind::Wod:
            return "WOD";
        case FrameKind::Image:
            return "image";
        case FrameKind::Other:
            break;
    }
    return "other";
}

}  // namespace nimbra
