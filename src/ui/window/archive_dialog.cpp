// The archive range dialog's controls.
#include "ui/window/archive_dialog.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace nimbra::ui {

ArchiveRangeDialog::ArchiveRangeDialog(const QStringList& sources, const QDateTime& now,
                                       QWidget* parent)
    : QDialog(parent), now_(now.toUTC()) {
    setWindowTitle(QStringLiteral("Open Archive"));
    auto* quick = new QComboBox(this);
    quick->setObjectName(QStringLiteral("quick"));
    quick->addItems({QStringLiteral("everything"), QStringLiteral("last 24 hours"),
                     QStringLiteral("last 7 days")});
    auto makeEdit = [this](const char* name) {
        auto* edit = new QDateTimeEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setTimeSpec(Qt::UTC);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        edit->setCalendarPopup(true);
        edit->setDateTime(now_);
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this] { everything_ = false; });
        return edit;
    };
    from_ = makeEdit("from");
    to_ = makeEdit("to");
    sources_ = new QListWidget(this);
    sources_->setObjectName(QStringLiteral("sources"));
    sources_->setAccessibleName(QStringLiteral("Sources"));
    for (const QString& s : sources) {
        auto* item = new QListWidgetItem(s, sources_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(quick, &QComboBox::currentIndexChanged, this, [this](int i) { ChooseQuick(i); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Quick choice:"), quick);
    form->addRow(QStringLiteral("From (UTC):"), from_);
    form->addRow(QStringLiteral("To (UTC):"), to_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Sources:"), this));
    layout->addWidget(sources_);
    layout->addWidget(buttons);
    ChooseQuick(0);
}

void ArchiveRangeDialog::ChooseQuick(int index) {
    const qint64 days = index == 1 ? 1 : 7;
    from_->setDateTime(index == 0 ? now_ : now_.addDays(-days));
    to_->setDateTime(now_);
    everything_ = index == 0;
}

std::optional<QDateTime> ArchiveRangeDialog::From() const {
    if (everything_) return std::nullopt;
    return from_->dateTime();
}

std::optional<QDateTime> ArchiveRangeDialog::To() const {
    if (everything_) return std::nullopt;
    return to_->dateTime();
}

QStringList ArchiveRangeDialog::ChosenSources() const {
    QStringList chosen;
    for (int i = 0; i < sources_->count(); ++i)
        if (sources_->item(i)->checkState() == Qt::Checked) chosen << sources_->item(i)->text();
    if (chosen.size() == sources_->count()) return {};
    if (chosen.isEmpty()) chosen << QString();  // none ticked: a name no source has
    return chosen;
}

}  // namespace nimbra::ui
