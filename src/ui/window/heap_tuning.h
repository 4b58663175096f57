// The window's heap: large blocks are taken from the heap and kept there when freed, so that
// drawing a chart of a million records again does not map (and fault in) fresh memory each time.
#pragma once

namespace nimbra::ui {

// Call once at the start of the program, before any large allocation.
void KeepLargeBlocksInTheHeap();

}  // namespace nimbra::ui
