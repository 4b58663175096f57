// The About window "Info": program name, version line, a picture of the satellite and the
// disclaimer, and a Close button (Escape closes it too). One instance, not modal; it goes when the
// program ends.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace nimbra::ui {

// "Version X.Y.Z    (DD Mon YYYY)".
QString VersionLine();

class Info : public QWidget {
  public:
    explicit Info(QWidget* owner);

    QLabel* Label2() const { return label2_; }
    QLabel* Label11() const { return label11_; }
    QPushButton* CloseButton() const { return close_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QLabel* label2_;
    QLabel* label11_;
    QPushButton* close_;
};

}  // namespace nimbra::ui
