// The sharing dialog: the station (CALL-LOCATOR), the satellite's NORAD number and the SiDS
// targets, each on or off, with a line to add another target.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class QLineEdit;
class QListWidget;

namespace nimbra::ui {

struct ShareTargetChoice {
    QString url;
    bool enabled = true;
    QString status;  // "shared N, waiting M, rejected R", shown beside it
};

struct ShareSettings {
    QString station;  // "CALL-LOCATOR"
    QString norad;    // digits; empty: not set
    std::vector<ShareTargetChoice> targets;
};

class ShareDialog : public QDialog {
  public:
    ShareDialog(const ShareSettings& current, QWidget* parent);
    ShareSettings Choice() const;

  private:
    void AddTarget();
    QLineEdit* station_;
    QLineEdit* norad_;
    QListWidget* targets_;
    QLineEdit* newTarget_;
};

}  // namespace nimbra::ui
