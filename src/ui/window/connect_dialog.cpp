// The "Connect to KISS Server…" dialog and the checks of what is typed into it.
#include "ui/window/connect_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nimbra::ui {

// Both entries are trimmed first. "  " gives the host message. For the port, "0080" reads as 80
// and passes, while "abc" (no number), "0" and "70000" (out of range) give the port message. The
// host is checked first, so with both wrong only the host problem is reported.
QString CheckServerEntries(const QString& host, const QString& port) {
    if (host.trimmed().isEmpty()) return QStringLiteral("Enter the host of the KISS server.");
    bool number = false;
    const int value = port.trimmed().toInt(&number);
    if (!number || value < 1 || value > 65535)
        return QStringLiteral("The port must be a number from 1 to 65535.");
    return {};
}

// The four widgets are built without a parent. They are reparented to the dialog when their
// layouts are installed on it at the end of the constructor.
ConnectDialog::ConnectDialog(const LiveServerChoice& defaults, QWidget* parent)
    : QDialog(parent),
      host_(new QLineEdit(defaults.host)),
      port_(new QLineEdit(QString::number(defaults.port))),
      folder_(new QLineEdit(defaults.folder)),
      problem_(new QLabel) {
    setWindowTitle(QString::fromUtf8("Connect to KISS Server"));
    host_->setObjectName("LiveHost");
    port_->setObjectName("LivePort");
    folder_->setObjectName("LiveFolder");
    folder_->setAccessibleName(QStringLiteral("Recording folder"));  // its label names a row
    problem_->setObjectName("LiveProblem");
    auto* browse = new QPushButton(QString::fromUtf8("Browse…"));
    // The folder picker opens at the typed folder. Cancelling returns an empty path, which leaves
    // the current text in place.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QString(), folder_->text());
        if (!folder.isEmpty()) folder_->setText(folder);
    });
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_);
    folderRow->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Host:"), host_);
    form->addRow(QStringLiteral("Port:"), port_);
    form->addRow(QStringLiteral("Recording folder:"), folderRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // OK goes through the overridden accept below, so the entries are checked before the dialog
    // can close.
    connect(buttons, &QDialogButtonBox::accepted, this, &ConnectDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ConnectDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
}

// Meant to be read after exec() returned Accepted, when the port text is known to convert. The
// folder is passed on untrimmed, unlike host and port.
LiveServerChoice ConnectDialog::Choice() const {
    return {host_->text().trimmed(), port_->text().trimmed().toInt(), folder_->text()};
}

// The problem label is rewritten on every OK, so a corrected entry clears the old message. On a
// refused entry the dialog stays open.
void ConnectDialog::accept() {
    const QString problem = CheckServerEntries(host_->text(), port_->text());
    problem_->setText(problem);
    if (problem.isEmpty()) QDialog::accept();
}

}  // namespace nimbra::ui
