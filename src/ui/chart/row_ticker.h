// Category-axis ticker: one tick and one label every `step` rows, the labels taken from the
// rows' own texts. Repeated texts stay (two records in one second keep their own labels).
#pragma once

#include <qcustomplot.h>

#include <memory>
#include <vector>

namespace nimbra::ui {

class RowTicker : public QCPAxisTicker {
  public:
    // Row r (counted from 1) sits at key r and carries labels[r - 1].
    void SetRows(std::shared_ptr<const std::vector<QString>> labels) {
        labels_ = std::move(labels);
    }
    void SetStep(qint64 step) { step_ = step < 1 ? 1 : step; }
    qint64 Step() const { return step_; }

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks,
                  QVector<QString>* tickLabels) override;

  private:
    std::shared_ptr<const std::vector<QString>> labels_;
    qint64 step_ = 1;
};

}  // namespace nimbra::ui
