// The window's charts and screenshot as a user meets them: a load charts parameter 5, "B"
// switches bars and line, Shift newly pressed charts an X/Y/Z triple, and "S" leaves a PNG.
#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "ui/chart/chart_view.h"
#include "ui/window_test_support.h"

namespace nimbra::ui::test {
namespace {

class ChartsTest : public QObject {
    Q_OBJECT

  private slots:
    void aLoadChartsParameterFiveAndBSwitchesTheType() {
        WindowUnderTest t;
        t.window->LoadPaths({t.Copy("kiss_ts.kss", "pass.kss")});
        auto* chart = t.window->findChild<ChartView*>(QStringLiteral("MSChart1"));
        QVERIFY(chart);
        QCOMPARE(chart->RowCount(), 6);
        QCOMPARE(chart->LegendTexts(), QStringList{QStringLiteral("EPS Temp 1")});
        QCOMPARE(chart->Type(), ChartType::Bars);
        QCOMPARE(t.window->Label5()->text(),
                 QStringLiteral("time span: 2020-09-13 12:26:40 -> 2020-09-13 12:29:20"));

        t.window->Check1()->click();
        QCOMPARE(chart->Type(), ChartType::Line);
        t.window->Check1()->click();
        QCOMPARE(chart->Type(), ChartType::Bars);
    }

    void shiftNewlyPressedChartsTheTriple() {
        WindowUnderTest t;
        t.window->LoadPaths({t.Copy("kiss_ts.kss", "pass.kss")});
        auto* chart = t.window->findChild<ChartView*>(QStringLiteral("MSChart1"));
        const QString span = t.window->Label5()->text();

        QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        QCoreApplication::sendEvent(t.window.get(), &press);
        t.window->Option1(20)->click();  // "Mag Y": the beacon triple 19, 20, 21
        QCOMPARE(chart->LegendTexts(),
                 QStringList(
                     {QStringLiteral("Mag X"), QStringLiteral("Mag Y"), QStringLiteral("Mag Z")}));
        QCOMPARE(t.window->Label5()->text(), span);  // the triple keeps the time span

        // Still held, but no longer newly pressed: the single chart.
        t.window->Option1(21)->click();
        QCOMPARE(chart->LegendTexts(), QStringList{QStringLiteral("Mag Z")});
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QCoreApplication::sendEvent(t.window.get(), &release);
    }

    // Ctrl-clicks put parameters over each other, with the one charted before; "B" switches
    // the overlay in place; a plain click charts one parameter again. View, "Magnetometer |B|"
    // charts the magnitude of the group's magnetometer.
    void ctrlClicksOverlayParametersAndViewOffersTheMagnitude() {
        WindowUnderTest t;
        t.window->show();
        t.window->LoadPaths({t.Copy("kiss_ts.kss", "pass.kss")});
        t.Find<QTabWidget>("SSTab1")->setCurrentIndex(0);
        auto* chart = t.window->findChild<ChartView*>(QStringLiteral("MSChart1"));
        QTest::mouseClick(t.window->Option1(12), Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(chart->LegendTexts(), QStringList({QString::fromUtf8("EPS Temp 1 (°C)"),
                                                    QStringLiteral("Batt Voltage (V)")}));
        QCOMPARE(chart->AxisUnits(), QStringList({QString::fromUtf8("°C"), "V"}));
        t.window->Check1()->click();
        QCOMPARE(chart->Type(), ChartType::Line);
        QCOMPARE(chart->SeriesCount(), 2);
        QTest::mouseClick(t.window->Option1(1), Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(chart->SeriesCount(), 3);
        QTest::mouseClick(t.window->Option1(1), Qt::LeftButton);
        QCOMPARE(chart->LegendTexts(), QStringList{QStringLiteral("Solar 0 Volt")});

        t.Trigger("MnuChartMagnitude");
        QCOMPARE(chart->LegendTexts(), QStringList{QStringLiteral("|B| (Mag X, Mag Y, Mag Z)")});
        QCOMPARE(chart->RowCount(), 6);
    }

    // A load selects parameter 5 twice. With Shift newly pressed before it, the first selection
    // keeps the chart (5 is in no triple) and the second, finding no new press, charts 5.
    void aLoadsSecondSelectionChartsWhatTheFirstKept() {
        WindowUnderTest t;
        auto* chart = t.window->findChild<ChartView*>(QStringLiteral("MSChart1"));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        QCoreApplication::sendEvent(t.window.get(), &press);
        t.window->LoadPaths({t.Copy("kiss_ts.kss", "pass.kss")});
        QCOMPARE(chart->RowCount(), 6);
        QCOMPARE(chart->LegendTexts(), QStringList{QStringLiteral("EPS Temp 1")});
        QCOMPARE(t.window->Label5()->text(),
                 QStringLiteral("time span: 2020-09-13 12:26:40 -> 2020-09-13 12:29:20"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QCoreApplication::sendEvent(t.window.get(), &release);
    }

    // Blanks, quotes, a semicolon and a non-ASCII letter in the name: the load, both exports
    // and the screenshot all work, and the name starts nothing else.
    void screenshotAndExportsWithAnOddName() {
        WindowUnderTest t;
        t.window->show();
        const QString name = QStringLiteral("pass 1; 'a' \"b\" \u00F8");
        t.window->LoadPaths({t.Copy("kiss_ts.kss", name + ".kss")});
        QCOMPARE(t.Text2(), QStringLiteral("#1 / 6"));
        t.Trigger("WriteCSVFile");
        QVERIFY(QFileInfo::exists(t.Path(name + "_wod.csv")));
        QCOMPARE(t.Text4(), t.Path(name + "_beacon.csv") + " has been written");
        t.Trigger("WriteTLMFile");
        QVERIFY(QFileInfo::exists(t.Path(name + ".tlm")));

        t.window->Command1()->click();
        const QString png = t.Path(name + ".png");
        QCOMPARE(t.Text4(), png + " converted and saved");
        QVERIFY(t.window->Command1()->isVisible());
        QVERIFY(t.window->Check1()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(png), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(t.Path(name + ".bmp")), 10000);  // -D
        QStringList expected = {name + ".kss", name + "_wod.csv", name + "_beacon.csv",
                                name + ".tlm", name + ".png",     QStringLiteral("img_000.jpg")};
        expected.sort();
        QCOMPARE(QDir(t.dir.path()).entryList(QDir::Files, QDir::Name), expected);  // nothing else
    }
};

}  // namespace

std::unique_ptr<QObject> MakeChartsTest() {
    return std::make_unique<ChartsTest>();
}

}  // namespace nimbra::ui::test

#include "charts_test.moc"
