// The chart's time-axis choice: the checkable "Time Axis (UTC)" item (on the chart's context
// menu and the View menu, Ctrl+U) and the "UTC" box beside the chart, one choice behind both.
// It is remembered per kind of load: off by default for loads of capture files (the records
// side by side by row), on by default for loads from the archive and live sessions, whose
// records may lie days or years apart. The pass gap the chart breaks its lines at is a setting.
#pragma once

#include <QObject>

class QAction;
class QCheckBox;

namespace nimbra::ui {

class ChartView;

// The remembered choices (QSettings keys) and the pass gap's setting, in minutes.
inline const char* const kChartTimeAxisKey = "chart/timeAxis";                // capture-file loads
inline const char* const kChartTimeAxisArchiveKey = "chart/timeAxisArchive";  // archive, live
inline const char* const kChartPassGapKey = "chart/passGapMinutes";

// Where the records a chart shows come from.
enum class ChartOrigin { CaptureFiles, ArchiveOrLive };

class TimeAxisChoice : public QObject {
  public:
    // Owned by `chart`; applies the remembered choice for capture files and the pass gap.
    explicit TimeAxisChoice(ChartView& chart);

    QAction* Item() const { return item_; }
    // A box that shows and sets the same choice (owned by its parent).
    void AddBox(QCheckBox* box);
    // The records shown now come from `origin`: its remembered choice applies.
    void UseFor(ChartOrigin origin);
    ChartOrigin Origin() const { return origin_; }

  private:
    void Apply(bool on);

    ChartView& chart_;
    QAction* item_;
    ChartOrigin origin_ = ChartOrigin::CaptureFiles;
    bool applying_ = false;
};

// Adds the choice to `chart` (owned by it), applies the remembered choice for capture files and
// returns its item.
QAction* AddTimeAxisOption(ChartView& chart);
// The choice AddTimeAxisOption added to `chart`, or nullptr.
TimeAxisChoice* TimeAxisChoiceOf(ChartView& chart);

}  // namespace nimbra::ui
