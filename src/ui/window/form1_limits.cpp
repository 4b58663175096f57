// Form1's limits: the file read at start, the value marks, the out-of-limits steps, the summary
// on the debug tab after each load, and the "Limits…" dialog.
#include <QGuiApplication>
#include <QScrollBar>
#include <QTimer>

#include "limits/limits_file.h"
#include "ui/window/debug_tab.h"
#include "ui/window/form1.h"
#include "ui/window/limits_dialog.h"
#include "ui/window/navigation.h"
#include "ui/window/open_commands.h"
#include "ui/window/parameter_panel.h"
#include "ui/window/window_limits.h"

namespace nimbra::ui {

void Form1::ConnectLimits() {
    limits_ = std::make_unique<WindowLimits>(state_, DefaultLimitsPath());
    panel_->SetLimits(&limits_->Limits());
    const QString status = limits_->Load();
    if (!status.isEmpty()) ShowStatus(status);
    // The first load overwrites the status line: the bad lines also come in a message box,
    // once the window is up, which stays until it is read.
    if (const QString bad = limits_->BadLinesText(); !bad.isEmpty())
        QTimer::singleShot(0, this, [this, bad] { ShowMessage(bad); });

    seams.editLimits = [this](const LimitSet& current) -> std::optional<LimitSet> {
        LimitsDialog dialog(current, this);
        if (dialog.exec() != QDialog::Accepted || !dialog.Valid()) return std::nullopt;
        return dialog.Limits();
    };
    auto shift = [] { return QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier); };
    connect(c_.MnuNextOutOfLimits, &QAction::triggered, this,
            [this, shift] { StepOutOfLimits(+1, shift()); });
    connect(c_.MnuPreviousOutOfLimits, &QAction::triggered, this,
            [this, shift] { StepOutOfLimits(-1, shift()); });
    connect(c_.MnuLimits, &QAction::triggered, this, [this] { EditLimits(); });
}

const LimitSet& Form1::Limits() const {
    return limits_->Limits();
}

std::string Form1::LimitsPath() const {
    return limits_->Path();
}

void Form1::StepOutOfLimits(int step, bool anyParameter) {
    if (open_->Loading()) return;
    const WindowLimits::Step found =
        limits_->Find(c_.HScroll1->value(), c_.HScroll1->maximum(), step, anyParameter,
                      navigator_->SelectedParameter());
    if (found.position) c_.HScroll1->setValue(static_cast<int>(*found.position));
    ShowStatus(found.status);
}

void Form1::EditLimits() {
    if (open_->Loading() || !seams.editLimits) return;
    const std::optional<LimitSet> edited = seams.editLimits(limits_->Limits());
    if (!edited) return;
    ShowStatus(limits_->Save(*edited));
    HScroll1_Change();  // the marks of the record shown
    if (limitsChanged) limitsChanged();
}

void Form1::AddLimitsSummary() {
    if (limits_->Limits().Empty()) return;  // without limits the tab shows what it always did
    debug_->AppendNote(limits_->SummaryLines().join('\n'));
}

}  // namespace nimbra::ui
