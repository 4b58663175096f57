// Category-axis ticker: one tick and one label every `step` rows, the labels taken from the
// rows' own texts. Repeated texts stay (two records in one second keep their own labels).
#pragma once

#include <qcustomplot.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra::ui {

// The row labels of a chart (a time of day, 8 characters at most) in one block: 50,000 rows
// need no 50,000 strings, and only the rows that carry a label become texts.
class RowLabelTexts {
  public:
    static constexpr std::size_t kWidth = 8;

    void Reserve(std::size_t rows);
    void Add(std::string_view label);  // keeps its first kWidth characters
    std::size_t Size() const { return lengths_.size(); }
    QString At(std::size_t row) const;  // row counted from 0
    std::vector<QString> All() const;

  private:
    std::string chars_;  // kWidth per row
    std::vector<std::uint8_t> lengths_;
};

class RowTicker : public QCPAxisTicker {
  public:
    // Row r (counted from 1) sits at key r and carries labels->At(r - 1).
    void SetRows(std::shared_ptr<const RowLabelTexts> labels) { labels_ = std::move(labels); }
    void SetStep(qint64 step) { step_ = step < 1 ? 1 : step; }
    qint64 Step() const { return step_; }

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks,
                  QVector<QString>* tickLabels) override;

  private:
    std::shared_ptr<const RowLabelTexts> labels_;
    qint64 step_ = 1;
};

}  // namespace nimbra::ui
