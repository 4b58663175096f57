// The sharing dialog's widgets.
#include "ui/window/share_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace nimbra::ui {

// The fields start from `current`. The validator limits the NORAD box to integers from 1 to
// 999999999.
ShareDialog::ShareDialog(const ShareSettings& current, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Share Frames");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    station_ = new QLineEdit(current.station, this);
    station_->setPlaceholderText("DL1ABC-JN49fr");
    norad_ = new QLineEdit(current.norad, this);
    norad_->setValidator(new QIntValidator(1, 999999999, norad_));
    form->addRow("Station (callsign-locator):", station_);
    form->addRow("NORAD number:", norad_);
    layout->addLayout(form);
    layout->addWidget(new QLabel("Targets (SiDS endpoints), checked ones are shared to:", this));
    targets_ = new QListWidget(this);
    for (const auto& t : current.targets) {
        // The status is shown beside the URL, while the plain URL is kept under Qt::UserRole,
        // which Choice reads back, so the status text never becomes part of a target.
        auto* item =
            new QListWidgetItem(t.status.isEmpty() ? t.url : t.url + "  (" + t.status + ")");
        item->setData(Qt::UserRole, t.url);
        // Each target gets a check box; its state is the target's on or off.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(t.enabled ? Qt::Checked : Qt::Unchecked);
        targets_->addItem(item);
    }
    layout->addWidget(targets_);
    auto* add = new QHBoxLayout;
    newTarget_ = new QLineEdit(this);
    newTarget_->setPlaceholderText("https://db.satnogs.org/api/telemetry/");
    auto* addButton = new QPushButton("Add", this);
    add->addWidget(newTarget_);
    add->addWidget(addButton);
    layout->addLayout(add);
    connect(addButton, &QPushButton::clicked, this, [this] { AddTarget(); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Surrounding spaces are dropped, and an empty line adds nothing. A new target starts checked, and
// the line is cleared for the next one.
void ShareDialog::AddTarget() {
    const QString url = newTarget_->text().trimmed();
    if (url.isEmpty()) return;
    auto* item = new QListWidgetItem(url);
    item->setData(Qt::UserRole, url);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    targets_->addItem(item);
    newTarget_->clear();
}

// Statuses come back empty; they are only for display. A URL still typed in the add line without
// pressing Add is included as an enabled target, so OK alone keeps it.
ShareSettings ShareDialog::Choice() const {
    ShareSettings s;
    s.station = station_->text().trimmed();
    s.norad = norad_->text().trimmed();
    for (int i = 0; i < targets_->count(); ++i) {
        const auto* item = targets_->item(i);
        s.targets.push_back(
            {item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked, {}});
    }
    if (!newTarget_->text().trimmed().isEmpty())
        s.targets.push_back({newTarget_->text().trimmed(), true, {}});
    return s;
}

}  // namespace nimbra::ui
