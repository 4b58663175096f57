// The chart's commands beyond drawing: File and the chart's context menu "Export Chart…" (PNG,
// SVG, PDF at the chart's size or one given) and "Export Chart Data…" (CSV of what is plotted);
// View "Value Range…" (minimum and maximum by hand) and "Automatic Value Range".
#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QAction;
class QMenu;

namespace nimbra::ui {

class ChartView;

class ChartMenu : public QObject {
  public:
    // Adds the export items to `file` before `before` and to the chart's context menu, the
    // value-range items to `view` and to the chart's context menu. Owned by `chart`.
    ChartMenu(ChartView& chart, QMenu* file, QAction* before, QMenu* view);

    // What the commands ask; tests replace them. A picture's path (its extension picks the
    // format) and size; the data file's path; the value range (an empty range: automatic).
    // No value for Cancel.
    struct Picture {
        QString path;
        QSize size;
    };
    std::function<std::optional<Picture>(const QString& suggested, QSize chartSize)> choosePicture;
    std::function<std::optional<QString>(const QString& suggested)> chooseDataFile;
    using ValueRange = std::optional<std::pair<double, double>>;
    std::function<std::optional<ValueRange>(ValueRange current)> chooseValueRange;
    // Says how it went (the status line).
    std::function<void(const QString&)> showStatus;
    // The name exports are suggested after (the capture loaded, without its extension).
    std::function<QString()> suggestedBase;

    void ExportPicture();
    void ExportData();
    void SetValueRange();
    void AutomaticValueRange();

  private:
    ChartView& chart_;
};

}  // namespace nimbra::ui
