// Wires the time-axis item and box to the chart and to the remembered settings.
#include "ui/chart/time_axis_option.h"

#include <QAction>
#include <QCheckBox>
#include <QSettings>

#include "ui/chart/chart_view.h"

namespace nimbra::ui {
namespace {

// Each origin has its own key, so a choice made for capture files never changes the one for
// archive loads.
QString KeyFor(ChartOrigin origin) {
    return QString::fromLatin1(origin == ChartOrigin::CaptureFiles ? kChartTimeAxisKey
                                                                   : kChartTimeAxisArchiveKey);
}

bool RememberedFor(ChartOrigin origin) {
    // With no stored value the default is off for capture files and on for archive and live loads.
    return QSettings().value(KeyFor(origin), origin == ChartOrigin::ArchiveOrLive).toBool();
}

}  // namespace

TimeAxisChoice::TimeAxisChoice(ChartView& chart)
    : QObject(&chart), chart_(chart), item_(new QAction(QStringLiteral("Time Axis (UTC)"), this)) {
    setObjectName(QStringLiteral("TimeAxisChoice"));
    item_->setObjectName(QStringLiteral("MnuChartTimeAxis"));
    item_->setCheckable(true);
    item_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    item_->setStatusTip(QStringLiteral("Draw the chart against the records' UTC times"));
    const double minutes =
        QSettings().value(QString::fromLatin1(kChartPassGapKey), 10.0).toDouble();
    // The setting is in minutes and the chart takes seconds: the default of 10 becomes 600.
    chart_.SetPassGap(minutes * 60);
    item_->setChecked(RememberedFor(origin_));
    // The check above happens before the connect below, so its toggle never reaches that handler
    // and the chart is set here instead.
    chart_.SetTimeAxis(item_->isChecked());
    connect(item_, &QAction::toggled, this, [this](bool on) {
        // Only changes made by the user are stored; Apply raises applying_ while it sets the
        // remembered value.
        if (!applying_) QSettings().setValue(KeyFor(origin_), on);
        chart_.SetTimeAxis(on);
    });
}

void TimeAxisChoice::AddBox(QCheckBox* box) {
    box->setChecked(item_->isChecked());
    box->setToolTip(item_->text() + " (" + item_->shortcut().toString(QKeySequence::NativeText) +
                    ")");
    // The two connections do not loop, because setChecked emits toggled only when the state
    // actually changes.
    connect(box, &QCheckBox::toggled, item_, &QAction::setChecked);
    connect(item_, &QAction::toggled, box, &QCheckBox::setChecked);
}

void TimeAxisChoice::UseFor(ChartOrigin origin) {
    origin_ = origin;
    // Switching origin never writes a setting; it only reads the one stored for the new origin.
    Apply(RememberedFor(origin));
}

void TimeAxisChoice::Apply(bool on) {
    applying_ = true;  // the choice is the remembered one: not written again
    item_->setChecked(on);
    applying_ = false;
    // When the item already had this state no toggle fires, so the chart is set directly; after a
    // real change it is set twice, with the same value.
    chart_.SetTimeAxis(on);
}

QAction* AddTimeAxisOption(ChartView& chart) {
    auto* choice = new TimeAxisChoice(chart);
    chart.addAction(choice->Item());
    // The chart's actions, this item among them, become its right-click menu.
    chart.setContextMenuPolicy(Qt::ActionsContextMenu);
    return choice->Item();
}

TimeAxisChoice* TimeAxisChoiceOf(ChartView& chart) {
    // Looks only at the chart's direct children for the object name set in the constructor, so
    // nullptr means the option was never added.
    return chart.findChild<TimeAxisChoice*>(QStringLiteral("TimeAxisChoice"),
                                            Qt::FindDirectChildrenOnly);
}

}  // namespace nimbra::ui
