// Builds the limits table and checks each row with the limits file's own rules.
#include "ui/window/limits_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "limits/limits_file.h"
#include "telemetry/number_format.h"
#include "ui/window/look.h"

namespace nimbra::ui {
namespace {

// The pink is used both for an editor whose text is not a number and for table cells of a bad row.
const QColor kBadCell{255, 200, 200};
// The order red_low, amber_low, amber_high, red_high matches kFields and the columns
// kFirstLimitColumn + 0..3.
const char* const kLimitNames[] = {"red_low", "amber_low", "amber_high", "red_high"};

// Leaving out ItemIsEditable keeps the number, name and unit columns read-only while they can
// still be selected.
QTableWidgetItem* FixedItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// Pointers to members, so limit k of a row is reached as l.*kFields[k] when the table is filled
// and in CheckRow.
std::optional<double> ParameterLimits::*const kFields[] = {
    &ParameterLimits::redLow, &ParameterLimits::amberLow, &ParameterLimits::amberHigh,
    &ParameterLimits::redHigh};

// The cell editor turns its background pink while its text is not a number, key by key; the
// row's order is checked when the cell is left.
class LimitCellDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only line-edit editors get the per-key check; any other editor the base delegate makes is
    // returned unchanged.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // The connection has the editor as its context, so it goes away when the editor
            // closes.
            QObject::connect(line, &QLineEdit::textChanged, line, [line](const QString& text) {
                QPalette p = line->palette();
                // A number (or any text ParseLimitField accepts) restores the style's standard
                // base colour; anything else turns the editor pink.
                p.setColor(QPalette::Base,
                           ParseLimitField(FromQ(text)).ok
                               ? line->style()->standardPalette().color(QPalette::Base)
                               : kBadCell);
                line->setPalette(p);
            });
        }
        return editor;
    }
};

}  // namespace

LimitsDialog::LimitsDialog(const LimitSet& limits, QWidget* parent)
    : QDialog(parent),
      table_(new QTableWidget(kParameterCount, 7, this)),
      problem_(new QLabel(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this)),
      limits_(limits) {
    setObjectName("LimitsDialog");
    setWindowTitle(QStringLiteral("Limits"));
    table_->setObjectName("LimitsTable");
    table_->setAccessibleName(QStringLiteral("limits"));
    problem_->setObjectName("LimitsProblem");
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("No."), QStringLiteral("Parameter"), QStringLiteral("Unit"),
         QString::fromLatin1(kLimitNames[0]), QString::fromLatin1(kLimitNames[1]),
         QString::fromLatin1(kLimitNames[2]), QString::fromLatin1(kLimitNames[3])});
    table_->verticalHeader()->setVisible(false);
    table_->setItemDelegate(new LimitCellDelegate(table_));
    // Each row holds the parameter number, its caption with " (WOD)" for WOD parameters, the unit,
    // and the four limits formatted or left empty for no limit.
    for (int p = 0; p < kParameterCount; ++p) {
        const Parameter& info = ParameterCatalogue[static_cast<size_t>(p)];
        table_->setItem(p, 0, FixedItem(QString::number(p)));
        table_->setItem(
            p, 1,
            FixedItem(ToQ(info.caption) +
                      (info.group == Group::Wod ? QStringLiteral(" (WOD)") : QString())));
        table_->setItem(p, 2, FixedItem(ToQ(info.unit)));
        const ParameterLimits& l = limits.For(p);
        for (int k = 0; k < 4; ++k) {
            const auto& v = l.*kFields[k];
            table_->setItem(p, kFirstLimitColumn + k,
                            new QTableWidgetItem(v ? ToQ(FormatNumber(*v)) : QString()));
        }
    }
    table_->resizeColumnsToContents();
    table_->horizontalHeader()->setStretchLastSection(true);
    // The connection is made only after the table is filled, so the loaded limits are not checked
    // and badRows_ starts at 0.
    connect(table_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (column >= kFirstLimitColumn) CheckRow(row);
    });
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* help = new QLabel(
        QStringLiteral("Empty means no limit on that side. Numbers use \".\" as decimal point. "
                       "A value equal to a limit is inside it."),
        this);
    help->setWordWrap(true);
    layout->addWidget(help);
    layout->addWidget(table_);
    layout->addWidget(problem_);
    layout->addWidget(buttons_);
    resize(640, 600);
}

// setText emits cellChanged, so this runs CheckRow exactly as typing into the cell does.
void LimitsDialog::SetLimitText(int parameter, int limit, const QString& text) {
    table_->item(parameter, kFirstLimitColumn + limit)->setText(text);
}

void LimitsDialog::CheckRow(int row) {
    ParameterLimits l;
    QString why;
    for (int k = 0; k < 4; ++k) {
        QTableWidgetItem* cell = table_->item(row, kFirstLimitColumn + k);
        if (!cell) return;  // the row is still being built
        const LimitField f = ParseLimitField(FromQ(cell->text()));
        const bool good = f.ok;
        // Only the first bad field's reason is kept. With "x" in amber_low and "y" in red_high,
        // both cells turn pink and both tooltips read "amber_low is not a number".
        if (!good && why.isEmpty())
            why = QString::fromLatin1(kLimitNames[k]) + QStringLiteral(" is not a number");
        l.*kFields[k] = f.value;
        // Changing a cell's background or tooltip emits cellChanged again; the blocker keeps
        // CheckRow from calling itself.
        const QSignalBlocker quiet(table_);
        cell->setBackground(good ? QBrush() : QBrush(kBadCell));
        cell->setToolTip(good ? QString() : why);
    }
    // The row's order rules are checked only when all four fields parse. A non-empty reason from
    // CheckLimits marks all four cells.
    if (why.isEmpty()) {
        why = ToQ(CheckLimits(l));
        const QSignalBlocker quiet(table_);
        for (int k = 0; k < 4; ++k) {
            QTableWidgetItem* cell = table_->item(row, kFirstLimitColumn + k);
            cell->setBackground(why.isEmpty() ? QBrush() : QBrush(kBadCell));
            cell->setToolTip(why);
        }
    }
    QString& recorded = rowProblem_[static_cast<size_t>(row)];
    // badRows_ counts the rows whose reason is not empty: bad to good adds -1, good to bad adds
    // +1, and bad to bad adds -1 + 1 = 0.
    badRows_ += (recorded.isEmpty() ? 0 : -1) + (why.isEmpty() ? 0 : 1);
    recorded = why;
    // Only a good row is copied into limits_. A bad row keeps its last good values, but Valid() is
    // false, so Save stays disabled.
    if (why.isEmpty()) limits_.For(row) = l;
    problem_->setText(Problem());
    buttons_->button(QDialogButtonBox::Save)->setEnabled(Valid());
}

// The reason shown is that of the lowest-numbered bad row, prefixed with its number and parameter
// name.
QString LimitsDialog::Problem() const {
    for (int p = 0; p < kParameterCount; ++p)
        if (!rowProblem_[static_cast<size_t>(p)].isEmpty())
            return QStringLiteral("%1 %2: %3")
                .arg(p)
                .arg(table_->item(p, 1)->text(), rowProblem_[static_cast<size_t>(p)]);
    return {};
}

}  // namespace nimbra::ui
