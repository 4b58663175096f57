// The grey status line: a read-only line that shows its whole text, elided in the middle when
// it is too long, with the full text as its tooltip.
#pragma once

#include <QLineEdit>

namespace nimbra::ui {

class StatusLine : public QLineEdit {
  public:
    explicit StatusLine(QWidget* parent);

    // The text as drawn: all of it when it fits, else elided in the middle.
    QString ShownText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace nimbra::ui
