// Names of the frame kinds, as the summaries and the window show them.
#include "readers/received_frame.h"

namespace nimbra {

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
