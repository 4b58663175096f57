// Limits in the window: the template in the settings folder, the value marks that keep the
// selected box's yellow, the out-of-limits steps and their status texts, the debug summary, the
// chart's bands and marks, and the "Limits…" dialog validating as it is typed.
#include <qcustomplot.h>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "limits/limits_file.h"
#include "ui/chart/chart_limits.h"
#include "ui/chart/chart_view.h"
#include "ui/window/limits_dialog.h"
#include "ui/window_test_support.h"

namespace nimbra::ui::test {
namespace {

// The debug tab's lines as one text, a line feed between lines.
QString DebugText(const WindowUnderTest& t) {
    // Only column 0 of each row is read, so the text holds one entry per table row.
    const QAbstractItemModel* model = t.Find<QTableView>("Text5")->model();
    QStringList lines;
    for (int r = 0; r < model->rowCount(); ++r)
        lines << model->index(r, 0).data().toString();
    return lines.join(QLatin1Char('\n'));
}

// pdu_ts.txt: EPS Temp 1 (5) of the six beacons 23, -35, 92, 119, 90, 107; Battery Volt (34)
// of the three WOD records 9.185, 2.867, 0.949.
const QByteArray kLimits = "5;;;100;110\n34;1;2;9;10\n";

// The box for parameter i is named Text1_i, so the index here is the parameter number, as in 5 for
// EPS Temp 1 or 34 for Battery Volt.
QColor TextColour(const WindowUnderTest& t, int i) {
    return t.Find<QLineEdit>(QStringLiteral("Text1_%1").arg(i))->palette().color(QPalette::Text);
}
QColor BaseColour(const WindowUnderTest& t, int i) {
    return t.Find<QLineEdit>(QStringLiteral("Text1_%1").arg(i))->palette().color(QPalette::Base);
}

// Each slot builds its own window, so no limits, file or position carries over between slots.
class LimitsTest : public QObject {
    Q_OBJECT

  private slots:
    // With no limits text, the window writes the empty template to config/nimbra/limits.csv.
    // Loading a capture must then change no value colour, add no Limits section to the debug tab
    // and draw no chart item.
    void templateIsWrittenAndThePanelLooksAsWithoutLimits() {
        WindowUnderTest t;
        const std::string path = t.window->LimitsPath();
        QCOMPARE(QString::fromStdString(path), t.Path("config/nimbra/limits.csv"));
        QFile written(t.Path("config/nimbra/limits.csv"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll().toStdString(), FormatLimitsFile(LimitSet{}));
        QVERIFY(t.window->Limits().Empty());

        // The palettes are taken before the load, so the check is against the window's own colours
        // rather than fixed values.
        std::array<QPalette, kParameterCount> before;
        for (int i = 0; i < kParameterCount; ++i)
            before[i] = t.Find<QLineEdit>(QStringLiteral("Text1_%1").arg(i))->palette();
        t.window->LoadPaths({t.Copy("pdu_ts.txt", "pass.txt")});
        for (int i = 0; i < kParameterCount; ++i)
            QCOMPARE(TextColour(t, i), before[i].color(QPalette::Text));
        QVERIFY(!DebugText(t).contains("Limits"));
        // Bands and limit lines are plot items, so a count of zero shows nothing was drawn for
        // limits.
        QCOMPARE(t.window->findChild<ChartView*>()->Plot()->itemCount(), 0);
    }

    // The fields of a limits line are parameter;red low;amber low;amber high;red high. For
    // example, 34;1;2;9;10 gives Battery Volt red below 1, amber below 2, amber above 9 and red
    // above 10.
    void valuesShowTheirBandAndTheSelectedBoxStaysYellow() {
        // The second argument is the limits file's text. An empty status line shows that a
        // well-formed file reports nothing.
        WindowUnderTest t({}, kLimits);
        QVERIFY(t.Text4().isEmpty());
        t.window->LoadPaths({t.Copy("pdu_ts.txt", "pass.txt")});
        QCOMPARE(t.window->SelectedParameter(), 5);
        auto* scroll = t.Find<QScrollBar>("HScroll1");
        scroll->setValue(4);
        // Record 4 holds EPS Temp 1 at 119, above red high 110, so the text is red while the
        // selected box keeps its background.
        QCOMPARE(TextColour(t, 5), kRedValue);
        QCOMPARE(BaseColour(t, 5), kSelectedValue);
        QCOMPARE(TextColour(t, 34), QColor(Qt::black));  // no WOD record 4
        scroll->setValue(1);
        // At record 1, 23 is inside the limits, so the text is black. Battery Volt 9.185 is above
        // amber high 9 and not above red high 10, so it is amber.
        QCOMPARE(TextColour(t, 5), QColor(Qt::black));
        QCOMPARE(TextColour(t, 34), kAmberValue);
        // Parameter 32 has no line in kLimits.
        QCOMPARE(TextColour(t, 32), kGreyedValue);  // its own grey when in limits
    }

    void nextAndPreviousWrapNameTheBandAndSayNone() {
        WindowUnderTest t({}, kLimits);
        t.window->LoadPaths({t.Copy("pdu_ts.txt", "pass.txt")});
        auto* scroll = t.Find<QScrollBar>("HScroll1");
        scroll->setValue(1);
        struct Case {
            int step;
            bool any;
            int position;
            const char* status;
        };
        // Trace for EPS Temp 1 (23, -35, 92, 119, 90, 107): only record 4 (red) and record 6
        // (amber) are out, and 92 stays inside 100. From 1, +1 gives 4, then 6, then wraps to 4;
        // -1 from 4 wraps to 6. With any set, Battery Volt counts too: 9.185 at record 1 and 0.949
        // at record 3 are out, while 2.867 is inside.
        const Case cases[] = {
            {+1, false, 4, "Record 4: EPS Temp 1 119 °C is red high (limit 110 °C)"},
            {+1, false, 6, "Record 6: EPS Temp 1 107 °C is amber high (limit 100 °C)"},
            {+1, false, 4, "Record 4: EPS Temp 1 119 °C is red high (limit 110 °C)"},    // wraps
            {-1, false, 6, "Record 6: EPS Temp 1 107 °C is amber high (limit 100 °C)"},  // wraps
            {+1, true, 1, "Record 1: Battery Volt 9.185 V is amber high (limit 9 V)"},
            {+1, true, 3, "Record 3: Battery Volt 0.949 V is red low (limit 1 V)"},
            {-1, true, 1, "Record 1: Battery Volt 9.185 V is amber high (limit 9 V)"},
        };
        for (const Case& c : cases) {
            t.window->StepOutOfLimits(c.step, c.any);
            QCOMPARE(scroll->value(), c.position);
            QCOMPARE(t.Text4(), QString::fromUtf8(c.status));
        }
        // Parameter 12 has no line in kLimits, so a step finds nothing, keeps position 1 and names
        // the parameter in the status.
        t.window->Option1_Click(12);
        t.window->StepOutOfLimits(+1, false);
        QCOMPARE(scroll->value(), 1);
        QCOMPARE(t.Text4(), QStringLiteral("No record is out of limits for Batt Voltage"));

        // The menu items run the same steps; F8 and F7 are their keys, with Shift as well.
        t.window->Option1_Click(5);
        // With 5 selected again at position 1, the menu item lands on record 4, as the first case
        // of the table does.
        t.Trigger("MnuNextOutOfLimits");
        QCOMPARE(scroll->value(), 4);
        // Only the previous item's keys are compared: F7 with and without Shift.
        const auto keys = t.Find<QAction>("MnuPreviousOutOfLimits")->shortcuts();
        QCOMPARE(keys, QList<QKeySequence>(
                           {QKeySequence(Qt::Key_F7), QKeySequence(Qt::SHIFT | Qt::Key_F7)}));
    }

    void debugTabSummarizesEachLoad() {
        WindowUnderTest t({}, kLimits);
        t.window->LoadPaths({t.Copy("pdu_ts.txt", "pass.txt")});
        const QStringList lines = DebugText(t).split('\n');
        // The one amber count and one red count are records 6 and 4 of the step trace.
        QVERIFY(lines.contains("Limits: records out of limits per parameter"));
        QVERIFY(
            lines.contains("  5 EPS Temp 1 (beacon): amber 1 (first 2020-09-13 12:29:20, last "
                           "2020-09-13 12:29:20); red 1 (first 2020-09-13 12:28:20, last "
                           "2020-09-13 12:28:20)"));
        // Each parameter with out-of-limits records gets one summary line, named with its group.
        QCOMPARE(lines.filter("Battery Volt (WOD)").size(), 1);
    }

    void chartShadesBandsDrawsLinesAndMarksOutsideValues() {
        WindowUnderTest t({}, kLimits);
        t.window->LoadPaths({t.Copy("pdu_ts.txt", "pass.txt")});
        auto* chart = t.window->findChild<ChartView*>();
        QCustomPlot* plot = chart->Plot();
        // EPS Temp 1: amber band 100..110 and red band above 110 (in the shown range), 2 lines.
        QCOMPARE(plot->itemCount(), 4);
        int red = 0, amber = 0;
        // Only plottables marked as limit marks are counted, split by brush colour: 119 counts as
        // red and 107 as amber.
        for (int i = 0; i < plot->plottableCount(); ++i) {
            auto* bars = qobject_cast<QCPBars*>(plot->plottable(i));
            if (!IsLimitMark(bars)) continue;
            QVERIFY(bars->visible());
            (bars->brush().color() == kRedMark ? red : amber) += bars->dataCount();
        }
        QCOMPARE(red, 1);
        QCOMPARE(amber, 1);
        // As a line, the values outside are dots.
        t.window->Check1()->setChecked(false);
        int dots = 0;
        for (int i = 0; i < plot->plottableCount(); ++i)
            if (auto* g = qobject_cast<QCPGraph*>(plot->plottable(i)); IsLimitMark(g))
                dots += g->dataCount();
        QCOMPARE(dots, 2);

        // A triple marks per series: limits on the middle member only.
        LimitSet limits;
        limits.For(45).redHigh = 0;
        chart->SetLimits(&limits);
        chart->DrawXyzChart(t.window->State(), *FindXyzTriple(45));
        QCOMPARE(plot->itemCount(), 2);  // red band and its line
        // Points the chart back at the window's own set before the local limits leaves scope.
        chart->SetLimits(&t.window->Limits());
    }

    void dialogValidatesAsTypedAndSavesAtomically() {
        LimitSet start;
        start.For(34) = {1.0, 2.0, 9.0, 10.0};
        LimitsDialog dialog(start);
        QTableWidget* table = dialog.Table();
        // There is one row per parameter. Column 1 holds the name with its group, column 2 the
        // unit, and the four limits follow from kFirstLimitColumn, so +3 is red high (10).
        QCOMPARE(table->rowCount(), kParameterCount);
        QCOMPARE(table->item(34, 1)->text(), QStringLiteral("Battery Volt (WOD)"));
        QCOMPARE(table->item(34, 2)->text(), QStringLiteral("V"));
        QCOMPARE(table->item(34, LimitsDialog::kFirstLimitColumn + 3)->text(),
                 QStringLiteral("10"));
        QPushButton* save = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);

        // The cell editor shows a bad number key by key.
        std::unique_ptr<QWidget> editor(table->itemDelegate()->createEditor(
            table->viewport(), QStyleOptionViewItem(), table->model()->index(5, 5)));
        auto* line = qobject_cast<QLineEdit*>(editor.get());
        QVERIFY(line);
        // "6" is a number and sets the good colour. Adding the letter O makes "6O", which turns
        // the base pink. Backspace brings back "6" and the good colour.
        QTest::keyClicks(line, "6");
        const QColor good = line->palette().color(QPalette::Base);
        QTest::keyClicks(line, "O");
        QCOMPARE(line->palette().color(QPalette::Base), QColor(255, 200, 200));
        QTest::keyClick(line, Qt::Key_Backspace);
        QCOMPARE(line->palette().color(QPalette::Base), good);

        // The second argument counts limits from 0, so 2 is amber_high, as the problem text names.
        dialog.SetLimitText(5, 2, "6O");
        QVERIFY(!dialog.Valid());
        QVERIFY(!save->isEnabled());
        QCOMPARE(dialog.Problem(), QStringLiteral("5 EPS Temp 1: amber_high is not a number"));
        dialog.SetLimitText(5, 2, "60");
        // Amber high 60 with red high 50 puts the amber limit beyond the red one, so the dialog
        // still refuses.
        dialog.SetLimitText(5, 3, "50");
        QVERIFY(dialog.Problem().endsWith("amber outside red)"));
        dialog.SetLimitText(5, 3, "70.5");
        QVERIFY(dialog.Valid());
        QVERIFY(save->isEnabled());
        // Cells left empty stay unset, and row 34 keeps the limits the dialog started with.
        QCOMPARE(dialog.Limits().For(5), (ParameterLimits{std::nullopt, std::nullopt, 60.0, 70.5}));
        QCOMPARE(dialog.Limits().For(34), start.For(34));

        // Through the window: the answer is saved, the marks follow.
        WindowUnderTest t;
        t.window->LoadPaths({t.Copy("pdu_ts.txt", "pass.txt")});
        // The seam stands in for running the dialog and returns its current limits as the user's
        // answer.
        t.window->seams.editLimits = [&](const LimitSet&) { return dialog.Limits(); };
        t.Trigger("MnuLimits");
        QCOMPARE(t.Text4(), t.Path("config/nimbra/limits.csv") + " has been written");
        ParsedLimits back;
        QVERIFY(LoadLimitsFile(t.window->LimitsPath(), back).ok);
        QCOMPARE(back.limits, dialog.Limits());
        QCOMPARE(t.window->Limits(), dialog.Limits());
        // Record 3 holds 92, above the new red high 70.5, so it turns red without another load.
        t.Find<QScrollBar>("HScroll1")->setValue(3);
        QCOMPARE(TextColour(t, 5), kRedValue);  // 92 > 70.5
        // Only limits.csv is left in the folder, so the save leaves no other file behind.
        QCOMPARE(QDir(t.Path("config/nimbra")).entryList(QDir::Files), QStringList{"limits.csv"});

        // Returning no set is how Cancel reaches the window, and the limits must stay as they
        // were.
        t.window->seams.editLimits = [](const LimitSet&) { return std::nullopt; };  // Cancel
        t.Trigger("MnuLimits");
        QCOMPARE(t.window->Limits(), dialog.Limits());
    }

    void badLinesAreNamedOnTheStatusLine() {
        WindowUnderTest t({}, "5;;;100;110\n34;1;x;;\n99;;;;\n");
        QVERIFY(t.Text4().endsWith(
            "limits.csv line 2: amber_low \"x\" is not a number (2 bad lines ignored)"));
        QCOMPARE(t.window->Limits().For(5).redHigh, 110.0);

        // A load overwrites the status line; the message box stays until read.
        t.window->LoadPaths({t.Copy("pdu_ts.txt", "pass.txt")});
        // QTRY waits because the message box text may arrive only after the event loop runs.
        QTRY_COMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages.front(), t.Path("config/nimbra/limits.csv") +
                                         " has 2 bad line(s), ignored; the other limits apply:\n"
                                         "line 2: amber_low \"x\" is not a number\n"
                                         "line 3: unknown parameter 99 (0 to 64)");
    }

    void manyBadLinesShowTheFirstFewAndACount() {
        // Each of the 25 lines is bad. The message holds a heading, the first 10 lines and a last
        // line for the other 15, which makes 12 lines.
        QByteArray bad;
        for (int i = 0; i < 25; ++i)
            bad += "nonsense\n";
        WindowUnderTest t({}, bad);
        QTRY_COMPARE(t.messages.size(), 1);
        const QStringList lines = t.messages.front().split('\n');
        QCOMPARE(lines.size(), 12);
        QCOMPARE(lines.back(), QStringLiteral("\u2026 and 15 more"));
    }

    // Only the changed value is rewritten. The comment line and the unreadable line come back byte
    // for byte.
    void savingKeepsTheFilesCommentsAndOtherLines() {
        const QByteArray before = "# my station\n5;;;100;110\nnonsense\n";
        WindowUnderTest t({}, before);
        LimitSet edited = t.window->Limits();
        edited.For(5).redHigh = 120;
        t.window->seams.editLimits = [&](const LimitSet&) { return edited; };
        t.Trigger("MnuLimits");
        QFile saved(t.Path("config/nimbra/limits.csv"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Red high 110 becomes 120 on its own line, in place.
        QCOMPARE(saved.readAll(), QByteArray("# my station\n5;;;100;120\nnonsense\n"));
    }
};

}  // namespace

// main.cpp runs this suite under the name limits.
std::unique_ptr<QObject> MakeLimitsTest() {
    return std::make_unique<LimitsTest>();
}

}  // namespace nimbra::ui::test

#include "limits_test.moc"
