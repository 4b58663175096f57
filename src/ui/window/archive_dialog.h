// The "Open Archive…" dialog: a UTC range with quick choices (among them "last pass"), the
// archive's passes to choose one or several of instead, and the sources to include.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "archive/passes.h"

class QComboBox;
class QDateTimeEdit;
class QListWidget;
class QTreeWidget;

namespace nimbra::ui {

class ArchiveRangeDialog : public QDialog {
  public:
    // `sources` as the archive names them; all are ticked. `now` sets the quick choices.
    ArchiveRangeDialog(const QStringList& sources, const QDateTime& now, QWidget* parent = nullptr);

    // Quick choices: "everything" (no ends), "last 24 hours", "last 7 days", "last pass".
    void ChooseQuick(int index);
    // The passes to list, newest first (start, end, frames per kind, sources).
    void SetPasses(const std::vector<Pass>& passes);
    // The passes selected in the list (first..last ms each), newest first; empty when none is.
    std::vector<std::pair<std::int64_t, std::int64_t>> ChosenPasses() const;
    std::optional<QDateTime> From() const;
    std::optional<QDateTime> To() const;
    QStringList ChosenSources() const;  // empty when all are ticked, [""] when none

  private:
    QDateTime now_;
    QDateTimeEdit* from_;
    QDateTimeEdit* to_;
    QListWidget* sources_;
    QComboBox* quick_;
    QTreeWidget* passes_;
    std::vector<std::pair<std::int64_t, std::int64_t>> spans_;  // by row of passes_
    bool everything_ = true;
};

}  // namespace nimbra::ui
