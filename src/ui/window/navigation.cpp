// Choosing a parameter and moving through the records.
#include "ui/window/navigation.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>

namespace nimbra::ui {

void RecordNavigator::Option1_Click(int index) {
    if (index < 0 || index >= kParameterCount) return;
    selected_ = index;
    c_.Frame1->setTitle(panel_.FrameCaption(index));

    // The group is exclusive for the user's clicks; clearing the other buttons from code needs
    // it relaxed for a moment.
    c_.Option1Group->setExclusive(false);
    for (int i = 0; i < kParameterCount; ++i)
        if (i != index) c_.Option1[i]->setChecked(false);
    c_.Option1Group->setExclusive(true);

    ShowCounterAndRange();
    panel_.Highlight(index);
    if (chartStep_) chartStep_(index);
}

void RecordNavigator::HScroll1_Change() {
    ShowCounterAndRange();
    panel_.ShowRecord(state_, c_.HScroll1->value());
}

void RecordNavigator::SelectAfterLoad() {
    Option1_Click(5);
    // Marking the button selected chooses it once more: the window chooses a parameter whenever
    // its button becomes checked.
    if (!c_.Option1[5]->isChecked()) {
        repeating_ = true;
        c_.Option1[5]->setChecked(true);
        repeating_ = false;
    }
    HScroll1_Change();
}

void RecordNavigator::FollowNewRecords() {
    const bool atNewest = c_.HScroll1->value() >= c_.HScroll1->maximum();
    const int newest = static_cast<int>(std::max<std::int64_t>(state_.Count(GroupOf(selected_)), 1));
    if (!atNewest || c_.HScroll1->value() == newest) {
        ShowCounterAndRange();
        if (atNewest) panel_.ShowRecord(state_, newest);
        return;
    }
    c_.HScroll1->setMaximum(newest);
    c_.HScroll1->setValue(newest);  // shows the record through HScroll1_Change
}

void RecordNavigator::ShowCounterAndRange() {
    const auto count = state_.Count(GroupOf(selected_));
    c_.Text2->setText(QStringLiteral("#%1 / %2").arg(c_.HScroll1->value()).arg(count));
    // A group without records keeps the range 1..1: no position below 1 reaches ShowRecord.
    c_.HScroll1->setMaximum(static_cast<int>(std::max<std::int64_t>(count, 1)));
}

}  // namespace nimbra::ui
