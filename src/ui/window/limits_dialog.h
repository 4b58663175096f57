// The "Limits…" dialog: a table of the 65 parameters and their four limits, checked as they are
// typed; Save is enabled only while every row is good.
#pragma once

#include <QDialog>

#include "limits/limit_set.h"

class QDialogButtonBox;
class QLabel;
class QTableWidget;

namespace nimbra::ui {

class LimitsDialog : public QDialog {
  public:
    static constexpr int kFirstLimitColumn = 3;  // number, parameter, unit, then the four limits

    explicit LimitsDialog(const LimitSet& limits, QWidget* parent = nullptr);

    QTableWidget* Table() const { return table_; }
    // Sets one limit's text as if typed (row = parameter number, limit 0..3 = red_low,
    // amber_low, amber_high, red_high).
    void SetLimitText(int parameter, int limit, const QString& text);

    // True when every row is good; then Limits() holds them.
    bool Valid() const { return badRows_ == 0; }
    LimitSet Limits() const { return limits_; }
    // The first bad row's reason, empty when all are good.
    QString Problem() const;

  private:
    void CheckRow(int row);

    QTableWidget* table_;
    QLabel* problem_;
    QDialogButtonBox* buttons_;
    LimitSet limits_;
    std::array<QString, kParameterCount> rowProblem_{};
    int badRows_ = 0;
};

}  // namespace nimbra::ui
