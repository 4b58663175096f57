// The 65 parameter cells on the two parameter tabs: captions from the catalogue, the values of
// one record position, the selected box's colour, and the texts the TLM report reads.
#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <cstdint>

#include "limits/limit_set.h"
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

    // Fills the value boxes from slot v of both tables and Label3 from the time of the record
    // of the parameter tab shown (see ShowTimeOf). A group whose count is below v shows empty
    // boxes: its slot v, if filled at all, belongs to an earlier load. A value outside its
    // limits shows its band in its text colour.
    void ShowRecord(const DecoderState& state, std::int64_t v);

    // Label3 shows the time of the record of `group` from now on, the shown one at once: the
    // window calls it when the "Beacon" or "WOD Telemetry" tab comes to the front (WOD first).
    void ShowTimeOf(Group group);

    // The limits the values are marked against (none: no marks); the owner keeps them alive.
    void SetLimits(const LimitSet* limits) { limits_ = limits; }

    // The selected box light yellow, every other box white.
    void Highlight(int index);

    // "caption (unit)", or the caption alone for a parameter without unit.
    QString FrameCaption(int index) const;

    // Captions, values and units exactly as the panel shows them.
    PanelTexts Texts() const;

  private:
    // The band's text colour in box i, or the box's own colour in limits.
    void MarkBand(int i, Band band);

    void ShowTime();

    const Form1Controls& c_;
    const LimitSet* limits_ = nullptr;
    Group timeGroup_ = Group::Wod;
    const DecoderState* shownState_ = nullptr;  // the record shown last: state and position
    std::int64_t shownPosition_ = 0;
    std::array<QColor, kParameterCount> plainText_{};  // each box's text colour as laid out
};

}  // namespace nimbra::ui
