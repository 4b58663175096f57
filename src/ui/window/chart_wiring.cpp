// The chart, the key-state tracker and the screenshot command, wired into the main window.
#include "ui/window/chart_wiring.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <memory>
#include <vector>

#include "output/exports.h"
#include "ui/chart/chart_step.h"
#include "ui/chart/chart_view.h"
#include "ui/chart/key_state_tracker.h"
#include "ui/chart/overlay_choice.h"
#include "ui/chart/screenshot.h"
#include "ui/chart/time_axis_option.h"
#include "ui/window/chart_menu.h"
#include "ui/window/form1.h"
#include "ui/window/look.h"

namespace nimbra::ui {
namespace {

// The View menu, after the TLM File menu, with the time-axis item; and the "UTC" box beside "B"
// over the chart's corner.
QCheckBox* AddTimeAxisControls(Form1& form, ChartView& chart, QMenu*& viewMenu) {
    QAction* item = AddTimeAxisOption(chart);
    TimeAxisChoice* choice = TimeAxisChoiceOf(chart);
    QMenuBar* bar = form.menuBar();
    auto* view = new QMenu(QStringLiteral("&View"), bar);
    view->setObjectName(QStringLiteral("MnuView"));
    view->setAccessibleName(QStringLiteral("View"));  // a menu's name is not taken from its title
    view->addAction(item);
    QAction* before = nullptr;
    for (QMenu* menu : bar->findChildren<QMenu*>(QStringLiteral("MnuLimitsMenu")))
        before = menu->menuAction();
    bar->insertMenu(before, view);
    viewMenu = view;

    auto* box = new QCheckBox(QStringLiteral("UTC"), form.Frame1());
    box->setObjectName(QStringLiteral("CheckUtc"));
    box->setFont(SansFont(8));
    box->setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));
    box->setGeometry(form.Check1()->geometry().translated(-44, 0).adjusted(0, 0, 16, 0));
    choice->AddBox(box);
    box->raise();
    form.recordsFrom = [choice](bool fromCaptureFiles) {
        choice->UseFor(fromCaptureFiles ? ChartOrigin::CaptureFiles : ChartOrigin::ArchiveOrLive);
    };
    return box;
}

}  // namespace

void AttachChartsAndScreenshot(Form1& form) {
    auto* chart = new ChartView;
    form.ReplaceChart(chart);
    chart->SetLimits(&form.Limits());
    QMenu* view = nullptr;
    QCheckBox* utc = AddTimeAxisControls(form, *chart, view);
    auto* menu = new ChartMenu(*chart, form.findChild<QMenu*>(QStringLiteral("MnuFile")),
                               form.Controls().MenuFileExit, view);
    menu->showStatus = [&form](const QString& text) { form.ShowStatus(text); };
    menu->suggestedBase = [&form] { return FromPath(OutputBase(ToPath(form.CurrentFile()))); };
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
    // Ctrl-clicked parameters go over each other, up to four (see NextOverlay).
    auto overlay = std::make_shared<std::vector<int>>();
    form.chartStep = [&form, chart, keys, showSpan, drewSingle, overlay](int index) {
        if (form.RepeatingSelection() && *drewSingle) return;
        if (keys->IsDown(TrackedKey::Control)) {
            const int held = chart->SeriesCount() == 1 ? chart->ParameterOf(1) : -1;
            *overlay = NextOverlay(*overlay, overlay->empty() ? held : -1, index);
            if (overlay->size() >= 2) {
                keys->TakeNewPress(TrackedKey::Shift);  // a Ctrl-click is no triple's
                keys->TakeNewPress(TrackedKey::RightButton);
                chart->DrawOverlayChart(form.State(), *overlay);
                *drewSingle = false;
                return;
            }
        } else {
            overlay->clear();
        }
        ChartStep taken = ChartStep::Keep;
        showSpan(RunChartStep(*chart, *keys, form.State(), index, form.Check1()->isChecked(),
                              DecimalSeparator(), &taken));
        *drewSingle = taken == ChartStep::DrawSingle;
    };
    // View, "Magnetometer |B|": the magnitude of the selected parameter's group's magnetometer.
    auto* magnitude = new QAction(QStringLiteral("Magnetometer |B|"), chart);
    magnitude->setObjectName(QStringLiteral("MnuChartMagnitude"));
    magnitude->setStatusTip(QStringLiteral("Chart the magnitude of Mag X, Mag Y and Mag Z"));
    QObject::connect(magnitude, &QAction::triggered, chart, [&form, chart, overlay] {
        const int selected = form.SelectedParameter();
        const auto triple = MagnetometerTriple(
            selected >= 0 && selected < kParameterCount ? GroupOf(selected) : Group::Beacon);
        overlay->clear();
        if (triple) chart->DrawMagnitudeChart(form.State(), *triple);
    });
    if (view) view->insertAction(view->actions().value(1), magnitude);
    chart->addAction(magnitude);
    form.check1Clicked = [&form, chart, showSpan] {
        showSpan(chart->SwitchBars(form.State(), form.SelectedParameter(),
                                   form.Check1()->isChecked(), DecimalSeparator()));
    };

    auto shot = std::make_shared<ScreenshotCommand>();
    shot->setStatus = [&form](const QString& status) { form.ShowStatus(status); };
    shot->showMessage = [&form](const QString& text, const QString& title) {
        form.seams.showMessage(title, text);
    };
    // The screenshot leaves out the window's own buttons: "S", "B" and "UTC".
    form.command1Clicked = [&form, shot, utc] {
        shot->Run(form.ClientArea(), {form.Check1(), form.Command1(), utc}, form.ImagePath(),
                  form.CurrentFile());
    };
}

}  // namespace nimbra::ui
