// The "Connect to KISS Server…" dialog: host, port and the folder of the recording. An empty
// host or a port outside 1..65535 is refused in the dialog itself.
#pragma once

#include <QDialog>
#include <QString>

#include "ui/window/window_seams.h"

class QLabel;
class QLineEdit;

namespace nimbra::ui {

// Why the entries cannot be used, or an empty text when they can.
QString CheckServerEntries(const QString& host, const QString& port);

class ConnectDialog : public QDialog {
  public:
    ConnectDialog(const LiveServerChoice& defaults, QWidget* parent = nullptr);
    LiveServerChoice Choice() const;
    void accept() override;

  private:
    QLineEdit* host_;
    QLineEdit* port_;
    QLineEdit* folder_;
    QLabel* problem_;
};

}  // namespace nimbra::ui
