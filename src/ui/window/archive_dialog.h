// The "Open Archive…" dialog: a UTC range with quick choices, and the sources to include.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QStringList>
#include <optional>

class QDateTimeEdit;
class QListWidget;

namespace nimbra::ui {

class ArchiveRangeDialog : public QDialog {
  public:
    // `sources` as the archive names them; all are ticked. `now` sets the quick choices.
    ArchiveRangeDialog(const QStringList& sources, const QDateTime& now, QWidget* parent = nullptr);

    // Quick choices: "last 24 hours", "last 7 days", "everything" (no ends).
    void ChooseQuick(int index);
    std::optional<QDateTime> From() const;
    std::optional<QDateTime> To() const;
    QStringList ChosenSources() const;  // empty when all are ticked, [""] when none

  private:
    QDateTime now_;
    QDateTimeEdit* from_;
    QDateTimeEdit* to_;
    QListWidget* sources_;
    bool everything_ = true;
};

}  // namespace nimbra::ui
