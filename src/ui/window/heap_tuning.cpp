// glibc's thresholds for mapping and trimming large blocks, raised for the window.
#include "ui/window/heap_tuning.h"

#include <malloc.h>

namespace nimbra::ui {

void KeepLargeBlocksInTheHeap() {
    // A chart of a million records builds some 100 MB of short-lived buffers; mapped anew for
    // each parameter, every page of them is faulted in again (most of the time of a switch).
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
}

}  // namespace nimbra::ui
