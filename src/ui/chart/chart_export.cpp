// Renders the chart through QCustomPlot's own painters: raster for PNG, vector for PDF, and a
// QSvgGenerator for SVG.
#include "ui/chart/chart_export.h"

#include <qcustomplot.h>

#include <QFileInfo>
#include <QSvgGenerator>

#include "output/chart_data.h"
#include "ui/chart/chart_view.h"

namespace nimbra::ui {
namespace {

// The picture goes through a QCPPainter onto a QSvgGenerator whose view box equals the pixel size.
// The result is false when the painter cannot start on the generator, otherwise it is whatever
// painter.end() reports.
bool SaveSvg(QCustomPlot& plot, const QString& path, QSize size) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(QStringLiteral("NIMBRA chart"));
    QCPPainter painter;
    if (!painter.begin(&svg)) return false;
    plot.toPainter(&painter, size.width(), size.height());
    return painter.end();
}

}  // namespace

QString ExportChart(ChartView& chart, const QString& path, QSize size) {
    // The size check applies to the chart's own size as well, so a chart only 40 pixels wide
    // cannot be exported at its own size.
    if (size.isEmpty()) size = chart.size();
    if (size.width() < 50 || size.height() < 50 || size.width() > 20000 || size.height() > 20000)
        return QStringLiteral("A chart is exported at 50 to 20000 pixels a side");
    // The extension is compared in lower case, so "plot.PNG" is written as PNG. A path with no
    // extension reaches the refusal branch.
    const QString type = QFileInfo(path).suffix().toLower();
    QCustomPlot& plot = *chart.Plot();
    // The hold lasts until the function returns, including the return for an unknown extension.
    const ChartView::PlotSizeHold hold(chart);  // the chart's own size is not forced back
    bool ok = false;
    if (type == QLatin1String("png"))
        ok = plot.savePng(path, size.width(), size.height());
    else if (type == QLatin1String("pdf"))
        ok = plot.savePdf(path, size.width(), size.height(), QCP::epNoCosmetic, QString(),
                          QStringLiteral("NIMBRA chart"));
    else if (type == QLatin1String("svg"))
        ok = SaveSvg(plot, path, size);
    else
        return QStringLiteral("A chart is exported as .png, .svg or .pdf, not as ") + path;
    // An empty text means success; otherwise the text names the path that failed.
    return ok ? QString() : path + QStringLiteral(" could not be written");
}

std::string ChartDataText(const ChartView& chart) {
    std::vector<ChartDataRow> rows;
    // Records are numbered from 1, so plotted row r becomes record r + 1.
    for (const std::size_t r : chart.PlottedRows())
        rows.push_back({static_cast<std::int64_t>(r + 1), chart.RowTimeMs(r)});
    std::vector<ChartDataSeries> series;
    const QStringList legends = chart.LegendTexts();
    // Series are numbered from 1 while legends are indexed from 0. QStringList::value gives an
    // empty legend for a missing index.
    for (int s = 1; s <= chart.SeriesCount(); ++s) {
        const int p = chart.ParameterOf(s);
        // Limits go with a series only when the chart has a limit set, the parameter index is not
        // negative and some limit is set. Otherwise nullptr means no band for that series.
        const ParameterLimits* limits = chart.Limits() && p >= 0 && chart.Limits()->For(p).Any()
                                            ? &chart.Limits()->For(p)
                                            : nullptr;
        series.push_back({legends.value(s - 1).toStdString(), chart.Column(s), limits});
    }
    return ChartDataCsv(rows, series);
}

}  // namespace nimbra::ui
