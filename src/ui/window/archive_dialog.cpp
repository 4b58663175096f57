// The archive range dialog's controls.
#include "ui/window/archive_dialog.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "telemetry/unix_time.h"
#include "ui/window/look.h"

namespace nimbra::ui {

ArchiveRangeDialog::ArchiveRangeDialog(const QStringList& sources, const QDateTime& now,
                                       QWidget* parent)
    : QDialog(parent), now_(now.toUTC()) {
    setWindowTitle(QStringLiteral("Open Archive"));
    // The item order gives the indices that ChooseQuick tests: 0 everything, 1 one day, 2 seven
    // days, 3 the first pass row.
    auto* quick = quick_ = new QComboBox(this);
    quick->setObjectName(QStringLiteral("quick"));
    quick->addItems({QStringLiteral("everything"), QStringLiteral("last 24 hours"),
                     QStringLiteral("last 7 days"), QStringLiteral("last pass")});
    auto makeEdit = [this](const char* name) {
        auto* edit = new QDateTimeEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setTimeSpec(Qt::UTC);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        edit->setCalendarPopup(true);
        edit->setDateTime(now_);
        // Any date change clears "everything", including changes made by ChooseQuick itself, which
        // therefore sets everything_ only after moving the dates.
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
        // Every source starts ticked, which ChosenSources reports as no restriction.
        item->setCheckState(Qt::Checked);
    }
    // Row i of this list matches spans_[i]; SetPasses fills both in the same order.
    passes_ = new QTreeWidget(this);
    passes_->setObjectName(QStringLiteral("passes"));
    passes_->setAccessibleName(QStringLiteral("Passes"));
    passes_->setRootIsDecorated(false);
    passes_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    passes_->setHeaderLabels({QStringLiteral("Start (UTC)"), QStringLiteral("End (UTC)"),
                              QStringLiteral("Beacon"), QStringLiteral("WOD"),
                              QStringLiteral("Image"), QStringLiteral("Other"),
                              QStringLiteral("Sources")});
    passes_->setMinimumWidth(640);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Picking an item in the box runs the same code as the initial ChooseQuick(0).
    connect(quick, &QComboBox::currentIndexChanged, this, [this](int i) { ChooseQuick(i); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Quick choice:"), quick);
    form->addRow(QStringLiteral("From (UTC):"), from_);
    form->addRow(QStringLiteral("To (UTC):"), to_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(
        new QLabel(QStringLiteral("Passes (select one or several to load them instead):"), this));
    layout->addWidget(passes_);
    layout->addWidget(new QLabel(QStringLiteral("Sources:"), this));
    layout->addWidget(sources_);
    layout->addWidget(buttons);
    // Starts on "everything"; index 0 is already current, so the box is not set again.
    ChooseQuick(0);
}

void ArchiveRangeDialog::SetPasses(const std::vector<Pass>& passes) {
    // Both are cleared together to keep rows and spans aligned by index.
    passes_->clear();
    spans_.clear();
    auto time = [](std::int64_t ms) {
        // A negative time shows as an empty cell, while its raw value is still kept in spans_.
        return ms >= 0 ? ToQ(FormatUnixMillis(static_cast<std::uint64_t>(ms))) : QString();
    };
    for (const Pass& p : passes) {
        QStringList sources;
        for (const SourceCount& s : p.sources)
            sources << ToQ(s.source);
        // The four frame counts fill the Beacon, WOD, Image and Other columns in that order.
        auto* row = new QTreeWidgetItem(
            passes_, {time(p.firstMs), time(p.lastMs), QString::number(p.framesByKind[0]),
                      QString::number(p.framesByKind[1]), QString::number(p.framesByKind[2]),
                      QString::number(p.framesByKind[3]), sources.join(QStringLiteral(", "))});
        // The four count columns (2 to 5) are right-aligned so their digits line up.
        for (int c = 2; c <= 5; ++c)
            row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        spans_.emplace_back(p.firstMs, p.lastMs);
    }
    // Only the time and count columns are fitted to their contents; the Sources column keeps its
    // width.
    for (int c = 0; c < 6; ++c)
        passes_->resizeColumnToContents(c);
}

std::vector<std::pair<std::int64_t, std::int64_t>> ArchiveRangeDialog::ChosenPasses() const {
    std::vector<std::pair<std::int64_t, std::int64_t>> chosen;
    // Returns the spans of the selected rows in list order; empty when nothing is selected.
    for (int i = 0; i < passes_->topLevelItemCount(); ++i)
        if (passes_->topLevelItem(i)->isSelected())
            chosen.push_back(spans_.at(static_cast<std::size_t>(i)));
    return chosen;
}

void ArchiveRangeDialog::ChooseQuick(int index) {
    // The nested call does the same work with the same index, so repeating it below changes
    // nothing.
    if (quick_->currentIndex() != index) quick_->setCurrentIndex(index);  // comes back here
    passes_->clearSelection();
    // Both dates become now_ and everything_ is cleared here, because setting an edit to the value
    // it already holds may emit no change.
    if (index == 3) {  // the newest pass, from the list (nothing when there is none)
        from_->setDateTime(now_);
        to_->setDateTime(now_);
        everything_ = false;
        if (passes_->topLevelItemCount() > 0) passes_->topLevelItem(0)->setSelected(true);
        return;
    }
    // Example: index 1 sets From to now_ minus one day and index 2 to now_ minus seven days; index
    // 0 sets both dates to now_ and then marks everything.
    const qint64 days = index == 1 ? 1 : 7;
    from_->setDateTime(index == 0 ? now_ : now_.addDays(-days));
    to_->setDateTime(now_);
    everything_ = index == 0;
}

std::optional<QDateTime> ArchiveRangeDialog::From() const {
    // nullopt means no bound at all, whatever the edits show.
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
    // All ticked returns an empty list, which callers take as no source filter; the empty list
    // therefore cannot also mean that none are ticked.
    if (chosen.size() == sources_->count()) return {};
    // When nothing is ticked, a single empty name keeps the list non-empty, so it is not read as
    // "all".
    if (chosen.isEmpty()) chosen << QString();  // none ticked: a name no source has
    return chosen;
}

}  // namespace nimbra::ui
