// The parameter cells of the two parameter tabs and the values they show.
#include "ui/window/parameter_panel.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>

#include "telemetry/number_format.h"
#include "ui/window/look.h"

namespace nimbra::ui {
namespace {

// Sets the box's background (Base) colour and returns early when it already has it, so a Highlight
// call that repaints every box only replaces the palettes that change.
void SetBase(QLineEdit* box, const QColor& colour) {
    QPalette p = box->palette();
    if (p.color(QPalette::Base) == colour) return;
    p.setColor(QPalette::Base, colour);
    box->setPalette(p);
}

}  // namespace

// Each cell takes its caption and tooltip from the catalogue, and its unit when the catalogue has
// one; an empty unit leaves the label as laid out. The text colour is captured only while still
// invalid, so a second run, after MarkBand has recoloured boxes, keeps the colour from the first
// run instead of taking a red or amber one.
void ParameterPanel::InitParameterPanel() {
    for (int i = 0; i < kParameterCount; ++i) {
        const Parameter& p = ParameterCatalogue[i];
        c_.Option1[i]->setText(ToQ(p.caption));
        if (!p.unit.empty()) c_.Label2[i]->setText(ToQ(p.unit));
        if (p.hint) c_.Option1[i]->setToolTip(QString::fromLatin1(kXyzHint));
        if (!plainText_[i].isValid()) plainText_[i] = c_.Text1[i]->palette().color(QPalette::Text);
        // Comes after the two setText calls because FrameCaption reads the caption and unit back
        // from those widgets.
        c_.Text1[i]->setAccessibleName(FrameCaption(i));  // a screen reader's name for the value
    }
}

// Also sets each box back to its in-limits text colour, so no red or amber mark outlives its
// value.
void ParameterPanel::ClearValues() {
    for (int i = 0; i < kParameterCount; ++i) {
        c_.Text1[i]->clear();
        MarkBand(i, Band::InLimits);
    }
}

// Both groups' records are looked up once per call, and each parameter then takes the one of its
// own group. A missing record gives an empty box with its in-limits colour. Without a limit set,
// every box counts as in limits.
void ParameterPanel::ShowRecord(const DecoderState& state, std::int64_t v) {
    const char point = DecimalSeparator();
    const TelemetryRecord* beacon = state.ValidRecord(Group::Beacon, v);
    const TelemetryRecord* wod = state.ValidRecord(Group::Wod, v);
    for (int i = 0; i < kParameterCount; ++i) {
        const TelemetryRecord* record = GroupOf(i) == Group::Beacon ? beacon : wod;
        c_.Text1[i]->setText(record ? ToQ(FormatNumber(record->Value[i], point)) : QString());
        MarkBand(i,
                 record && limits_ ? limits_->Classify(i, record->Value[i]).band : Band::InLimits);
    }
    // Kept so that ShowTimeOf can redraw the time without a new ShowRecord; the state must stay
    // alive while it is the shown one.
    shownState_ = &state;
    shownPosition_ = v;
    ShowTime();
}

void ParameterPanel::ShowTimeOf(Group group) {
    timeGroup_ = group;
    ShowTime();
}

// Before any ShowRecord, both the label and its tooltip are empty. The tooltip has one line per
// group that has a valid record at the shown position: WOD first, then Beacon.
void ParameterPanel::ShowTime() {
    const TelemetryRecord* r =
        shownState_ ? shownState_->ValidRecord(timeGroup_, shownPosition_) : nullptr;
    c_.Label3->setText(r ? ToQ(r->Time.View()) : QString());
    // The tooltip says where the shown records' times came from.
    const TelemetryRecord* wod =
        shownState_ ? shownState_->ValidRecord(Group::Wod, shownPosition_) : nullptr;
    const TelemetryRecord* beacon =
        shownState_ ? shownState_->ValidRecord(Group::Beacon, shownPosition_) : nullptr;
    QStringList origins;
    if (wod)
        origins << "WOD record: " + ToQ(wod->Time.View()) + ", " +
                       QString::fromLatin1(RecordTimeOrigin(true, wod->TimeFrom));
    if (beacon)
        origins << "Beacon record: " + ToQ(beacon->Time.View()) + ", " +
                       QString::fromLatin1(RecordTimeOrigin(false, beacon->TimeFrom));
    c_.Label3->setToolTip(origins.join('\n'));
}

// An index outside 0..kParameterCount-1, such as -1, leaves every box plain.
void ParameterPanel::Highlight(int index) {
    for (int i = 0; i < kParameterCount; ++i)
        SetBase(c_.Text1[i], i == index ? kSelectedValue : kPlainValue);
}

// Red and amber use fixed colours; in limits uses the box's own colour captured by
// InitParameterPanel. Before that capture the colour is invalid and the box is left as it is.
void ParameterPanel::MarkBand(int i, Band band) {
    const QColor colour = band == Band::Red     ? kRedValue
                          : band == Band::Amber ? kAmberValue
                                                : plainText_[i];
    QPalette p = c_.Text1[i]->palette();
    if (!colour.isValid() || p.color(QPalette::Text) == colour) return;
    p.setColor(QPalette::Text, colour);
    c_.Text1[i]->setPalette(p);
}

// A caption "X" with unit "V" gives "X (V)".
QString ParameterPanel::FrameCaption(int index) const {
    const QString unit = c_.Label2[index]->text();
    const QString caption = c_.Option1[index]->text();
    return unit.isEmpty() ? caption : caption + " (" + unit + ")";
}

// For each parameter, the triple of caption, value and unit, read from the widgets, so a cleared
// value comes out as an empty text.
PanelTexts ParameterPanel::Texts() const {
    PanelTexts texts;
    for (int i = 0; i < kParameterCount; ++i)
        texts[i] = {FromQ(c_.Option1[i]->text()), FromQ(c_.Text1[i]->text()),
                    FromQ(c_.Label2[i]->text())};
    return texts;
}

}  // namespace nimbra::ui
