// Wires the time-axis item to the chart and to the remembered settings.
#include "ui/chart/time_axis_option.h"

#include <QAction>
#include <QSettings>

#include "ui/chart/chart_view.h"

namespace nimbra::ui {

QAction* AddTimeAxisOption(ChartView& chart) {
    auto* item = new QAction(QStringLiteral("Time Axis (UTC)"), &chart);
    item->setObjectName(QStringLiteral("MnuChartTimeAxis"));
    item->setCheckable(true);
    item->setStatusTip(QStringLiteral("Draw the chart against the records' UTC times"));
    item->setChecked(QSettings().value(QString::fromLatin1(kChartTimeAxisKey), false).toBool());
    chart.SetTimeAxis(item->isChecked());
    QObject::connect(item, &QAction::toggled, &chart, [&chart](bool on) {
        QSettings().setValue(QString::fromLatin1(kChartTimeAxisKey), on);
        chart.SetTimeAxis(on);
    });
    chart.addAction(item);
    chart.setContextMenuPolicy(Qt::ActionsContextMenu);
    return item;
}

}  // namespace nimbra::ui
