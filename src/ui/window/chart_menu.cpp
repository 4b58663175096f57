// The chart's export and value-range commands, with Qt's dialogs as the default answers.
#include "ui/window/chart_menu.h"

#include <qcustomplot.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include "io/file_io.h"
#include "output/exports.h"
#include "ui/chart/chart_export.h"
#include "ui/chart/chart_view.h"
#include "ui/window/look.h"

namespace nimbra::ui {
namespace {

// The caption is read as UTF-8 so that the "…" shows. The owner deletes the action.
QAction* Item(QObject* owner, const char* caption, const char* name) {
    auto* a = new QAction(QString::fromUtf8(caption), owner);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// First a save dialog that suggests "<suggested>.png" and offers three formats; Cancel gives an
// empty path and no picture. Then a size dialog starts at the chart's own size, and its Cancel
// also gives none.
std::optional<ChartMenu::Picture> AskPicture(QWidget* parent, const QString& suggested,
                                             QSize chartSize) {
    const QString path = QFileDialog::getSaveFileName(
        parent, QStringLiteral("Export Chart"), suggested + QStringLiteral(".png"),
        QStringLiteral("PNG picture (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)"));
    if (path.isEmpty()) return std::nullopt;
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Chart Size"));
    auto* width = new QSpinBox(&dialog);
    auto* height = new QSpinBox(&dialog);
    for (QSpinBox* box : {width, height}) {
        // setValue clamps to this range, so a chart 30 px wide starts the box at 50.
        box->setRange(50, 20000);
        box->setSuffix(QStringLiteral(" px"));
    }
    width->setValue(chartSize.width());
    height->setValue(chartSize.height());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("Width:"), width);
    form->addRow(QStringLiteral("Height:"), height);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return ChartMenu::Picture{path, QSize(width->value(), height->value())};
}

// Returns no value for Cancel, an empty ValueRange for "Automatic", and the two box values
// otherwise. The boxes start from the range set by hand, or from the axis as shown when the range
// is automatic.
std::optional<ChartMenu::ValueRange> AskValueRange(QWidget* parent, ChartMenu::ValueRange current,
                                                   std::pair<double, double> shown) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Value Range"));
    auto* low = new QDoubleSpinBox(&dialog);
    auto* high = new QDoubleSpinBox(&dialog);
    for (QDoubleSpinBox* box : {low, high}) {
        box->setRange(-1e12, 1e12);
        box->setDecimals(4);
    }
    low->setValue(current ? current->first : shown.first);
    high->setValue(current ? current->second : shown.second);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton* automatic =
        buttons->addButton(QStringLiteral("Automatic"), QDialogButtonBox::ResetRole);
    bool chooseAutomatic = false;
    // The Automatic button accepts the dialog too, so this flag is the only thing that tells it
    // apart from OK.
    QObject::connect(automatic, &QPushButton::clicked, &dialog, [&] {
        chooseAutomatic = true;
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("Minimum:"), low);
    form->addRow(QStringLiteral("Maximum:"), high);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    if (chooseAutomatic) return ChartMenu::ValueRange();
    return ChartMenu::ValueRange(std::pair(low->value(), high->value()));
}

}  // namespace

// The menu is a child of the chart and is deleted with it. The actions go to the file menu, before
// `before` and followed by a separator, only when `file` is given, and to the view menu only when
// `view` is given. All four are always added to the chart widget. The three choose* members
// default to Qt dialogs and can be replaced.
ChartMenu::ChartMenu(ChartView& chart, QMenu* file, QAction* before, QMenu* view)
    : QObject(&chart), chart_(chart) {
    setObjectName(QStringLiteral("ChartMenu"));
    QAction* picture = Item(&chart, "Export Chart…", "MnuExportChart");
    QAction* data = Item(&chart, "Export Chart Data…", "MnuExportChartData");
    QAction* range = Item(&chart, "Value Range…", "MnuValueRange");
    QAction* automatic = Item(&chart, "Automatic Value Range", "MnuAutomaticValueRange");
    QObject::connect(picture, &QAction::triggered, &chart, [this] { ExportPicture(); });
    QObject::connect(data, &QAction::triggered, &chart, [this] { ExportData(); });
    QObject::connect(range, &QAction::triggered, &chart, [this] { SetValueRange(); });
    QObject::connect(automatic, &QAction::triggered, &chart, [this] { AutomaticValueRange(); });
    if (file) {
        file->insertActions(before, {picture, data});
        file->insertSeparator(before);
    }
    if (view) view->addActions({range, automatic});
    chart.addActions({picture, data, range, automatic});

    choosePicture = [this](const QString& suggested, QSize size) {
        return AskPicture(chart_.window(), suggested, size);
    };
    chooseDataFile = [this](const QString& suggested) -> std::optional<QString> {
        const QString path = QFileDialog::getSaveFileName(
            chart_.window(), QStringLiteral("Export Chart Data"),
            suggested + QStringLiteral("_chart.csv"), QStringLiteral("CSV file (*.csv)"));
        if (path.isEmpty()) return std::nullopt;
        return path;
    };
    chooseValueRange = [this](ValueRange current) {
        // The axis range is read at each call, so the dialog starts from what is shown now.
        const QCPRange shown = chart_.Plot()->yAxis->range();
        return AskValueRange(chart_.window(), current, {shown.lower, shown.upper});
    };
}

void ChartMenu::ExportPicture() {
    // An unset or empty suggestedBase gives the name "chart".
    const QString base = suggestedBase ? suggestedBase() : QString();
    const auto choice =
        choosePicture(base.isEmpty() ? QStringLiteral("chart") : base, chart_.size());
    if (!choice) return;
    // ExportChart returns an empty string on success, so the status line then shows the written
    // file's text.
    const QString problem = ExportChart(chart_, choice->path, choice->size);
    if (showStatus)
        showStatus(problem.isEmpty() ? FromPath(WrittenText(ToPath(choice->path))) : problem);
}

void ChartMenu::ExportData() {
    const QString base = suggestedBase ? suggestedBase() : QString();
    // The suggested file becomes "<base>_chart.csv".
    const auto path = chooseDataFile(base.isEmpty() ? QStringLiteral("chart") : base);
    if (!path) return;
    const std::string file = ToPath(*path);
    // The chart data is written atomically; the status line shows either the written text or the
    // error.
    const FileResult written = WriteFileAtomically(file, ChartDataText(chart_));
    if (showStatus)
        showStatus(FromPath(written.ok ? WrittenText(file) : NotWrittenText(file, written.error)));
}

void ChartMenu::SetValueRange() {
    // Cancel changes nothing. An empty range passed on makes the axis automatic.
    const auto range = chooseValueRange(chart_.ValueRange());
    if (range) chart_.SetValueRange(*range);
}

void ChartMenu::AutomaticValueRange() {
    // An empty range is what makes the chart choose its value range itself.
    chart_.SetValueRange(std::nullopt);
}

}  // namespace nimbra::ui
