// Selection of a parameter and the record position: one position serves both groups, and the
// scroll range follows the selected parameter's group.
#pragma once

#include <functional>

#include "telemetry/decoder_state.h"
#include "ui/window/form1_layout.h"
#include "ui/window/parameter_panel.h"

namespace nimbra::ui {

class RecordNavigator {
  public:
    // `chartStep` is the last step of every selection.
    RecordNavigator(const DecoderState& state, const Form1Controls& controls, ParameterPanel& panel,
                    std::function<void(int)> chartStep)
        : state_(state), c_(controls), panel_(panel), chartStep_(std::move(chartStep)) {}

    int SelectedParameter() const { return selected_; }
    // True while a load's second selection of parameter 5 runs: it repeats the first one with
    // nothing changed in between, so the chart the first one drew needs no second drawing.
    bool RepeatingSelection() const { return repeating_; }

    // Selects parameter `index`; it does not mark the option button of its own index, and it
    // shows no record unless a smaller range moves the position.
    void Option1_Click(int index);
    // Shows the record at the current position (the scroll bar's change handler).
    void HScroll1_Change();
    // What every loaded file ends with: parameter 5 selected and the record shown.
    void SelectAfterLoad();
    // Records were added (a live session): the range grows; a position at the newest record
    // follows to the new newest one, any other position stays where the user put it.
    void FollowNewRecords();

  private:
    // "#position / count" in Text2, then the range; a range below the position moves it, which
    // runs HScroll1_Change nested.
    void ShowCounterAndRange();

    const DecoderState& state_;
    const Form1Controls& c_;
    ParameterPanel& panel_;
    std::function<void(int)> chartStep_;
    int selected_ = 0;
    bool repeating_ = false;
};

}  // namespace nimbra::ui
