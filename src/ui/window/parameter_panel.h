// The 65 parameter cells on the two parameter tabs: captions from the catalogue, the values of
// one record position, the selected box's colour, and the texts the TLM report reads.
#pragma once

#include <QString>
#include <cstdint>

#include "output/exports.h"
#include "telemetry/decoder_state.h"
#include "ui/window/form1_layout.h"

namespace nimbra::ui {

class ParameterPanel {
  public:
    explicit ParameterPanel(const Form1Controls& controls) : c_(controls) {}

    // Captions, units and Shift-click hints of all cells; running it again changes nothing.
    void InitParameterPanel();
    void ClearValues();

    // Fills the value boxes from slot v of both tables and Label3 from the WOD record's time.
    // A group whose count is below v shows empty boxes: its slot v, if filled at all, belongs
    // to an earlier load.
    void ShowRecord(const DecoderState& state, std::int64_t v);

    // The selected box light yellow, every other box white.
    void Highlight(int index);

    // "caption (unit)", or the caption alone for a parameter without unit.
    QString FrameCaption(int index) const;

    // Captions, values and units exactly as the panel shows them.
    PanelTexts Texts() const;

  private:
    const Form1Controls& c_;
};

}  // namespace nimbra::ui
