// Puts the chart, the key-state tracker and the screenshot command into a main window: the
// chart step of every selection, the "B" check box and the "S" button.
#pragma once

namespace nimbra::ui {

class Form1;

// Replaces the chart placeholder and sets the three hooks of `form`; everything created is
// owned by the window.
void AttachChartsAndScreenshot(Form1& form);

}  // namespace nimbra::ui
