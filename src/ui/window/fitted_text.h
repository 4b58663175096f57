// A narrow read-only box that shows its text whole: when the text is wider than the box, it is
// drawn in a smaller font (down to 6 points) rather than cut off, and the tooltip holds it too.
// The record position "#1 / 333334" so fits its box at the window's default size.
#pragma once

class QLineEdit;

namespace nimbra::ui {

void KeepTextWhole(QLineEdit* box);

}  // namespace nimbra::ui
