// The chart, the key-state tracker and the screenshot command, wired into the main window.
#include "ui/window/chart_wiring.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <memory>

#include "ui/chart/chart_step.h"
#include "ui/chart/chart_view.h"
#include "ui/chart/key_state_tracker.h"
#include "ui/chart/screenshot.h"
#include "ui/chart/time_axis_option.h"
#include "ui/window/form1.h"
#include "ui/window/look.h"

namespace nimbra::ui {

void AttachChartsAndScreenshot(Form1& form) {
    auto* chart = new ChartView;
    form.ReplaceChart(chart);
    chart->SetLimits(&form.Limits());
    AddTimeAxisOption(*chart);
    form.limitsChanged = [chart] { chart->Redraw(); };
    auto* keys = new KeyStateTracker(&form);
    keys->Install();

    // Label5 keeps its text when no single-parameter chart was drawn (a triple, an empty group).
    auto showSpan = [&form](const std::optional<QString>& span) {
        if (span) form.Label5()->setText(*span);
    };
    // A load selects parameter 5 twice in a row. When the first selection drew its chart, the
    // second would draw the very same one: nothing ran in between, so its key queries find no
    // new press and the records, "B" and the separator are as they were. It is left out.
    auto drewSingle = std::make_shared<bool>(false);
    form.chartStep = [&form, chart, keys, showSpan, drewSingle](int index) {
        if (form.RepeatingSelection() && *drewSingle) return;
        ChartStep taken = ChartStep::Keep;
        showSpan(RunChartStep(*chart, *keys, form.State(), index, form.Check1()->isChecked(),
                              DecimalSeparator(), &taken));
        *drewSingle = taken == ChartStep::DrawSingle;
    };
    form.check1Clicked = [&form, chart, showSpan] {
        showSpan(chart->SwitchBars(form.State(), form.SelectedParameter(),
                                   form.Check1()->isChecked(), DecimalSeparator()));
    };

    auto shot = std::make_shared<ScreenshotCommand>();
    shot->setStatus = [&form](const QString& status) { form.ShowStatus(status); };
    shot->showMessage = [&form](const QString& text, const QString& title) {
        form.seams.showMessage(title, text);
    };
    form.command1Clicked = [&form, shot] {
        shot->Run(form.ClientArea(), {form.Check1(), form.Command1()}, form.ImagePath(),
                  form.CurrentFile());
    };
}

}  // namespace nimbra::ui
