// Selecting a parameter and moving through the records: one position for both groups, the
// range of the selected group, empty boxes past a group's count, no 16-bit limits.
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include "ui/window_test_support.h"

namespace nimbra::ui::test {
namespace {

// Records 1..count of a group, each parameter's value = record number + index / 100.
void Fill(DecoderState& s, Group group, int count) {
    // Fill writes straight into the window's state: records 1..count through HandSlot, then the
    // group's count. Each parameter i of record n gets n + i / 100, so record 7 holds 7.05 at
    // index 5 and 7.3 at index 30, the values the tests below expect.
    RecordTable& table = group == Group::Beacon ? s.BeaconRecords : s.WodRecords;
    for (int n = 1; n <= count; ++n) {
        TelemetryRecord& r = table.HandSlot(n);
        // Seconds are n % 60, padded to two digits: record 7 gets "2024-01-01 00:00:07" and record
        // 60 gets "00:00:00".
        r.Time = QStringLiteral("2024-01-01 00:00:%1").arg(n % 60, 2, 10, QChar('0')).toStdString();
        for (int i = 0; i < kParameterCount; ++i)
            table.Set(r, i, n + i / 100.0);
    }
    (group == Group::Beacon ? s.BeaconCount : s.WodCount) = count;
}

// The background colour of value box Text1_i tells whether that box is the highlighted one.
QColor Base(const WindowUnderTest& t, int i) {
    return t.Find<QLineEdit>(QStringLiteral("Text1_%1").arg(i))->palette().color(QPalette::Base);
}

class NavigationTest : public QObject {
    Q_OBJECT

  private slots:
    // The frame caption follows the selected index, adding the unit in brackets where the
    // parameter has one.
    void frameCaptionNamesTheParameterAndItsUnit() {
        WindowUnderTest t;
        t.window->Option1_Click(0);
        QCOMPARE(t.window->Frame1()->title(), QStringLiteral("Beacon Count"));
        t.window->Option1_Click(5);
        QCOMPARE(t.window->Frame1()->title(), QStringLiteral("EPS Temp 1 (°C)"));
        QCOMPARE(t.window->SelectedParameter(), 5);
    }

    // A real button click and Option1_Click both select, but once a value box is coloured, no
    // option button stays checked.
    void selectionColoursOneBoxAndClearsTheOtherButtons() {
        WindowUnderTest t;
        t.window->Option1(3)->click();  // the user's click selects through the window
        QCOMPARE(t.window->SelectedParameter(), 3);
        QVERIFY(t.window->Option1(3)->isChecked());

        int stepped = -1;
        QColor atChartStep;
        t.window->chartStep = [&](int index) {
            stepped = index;
            atChartStep = Base(t, index);
        };
        t.window->Option1_Click(40);
        QCOMPARE(stepped, 40);
        QCOMPARE(atChartStep, QColor(255, 255, 192));  // the chart step comes last
        for (int i = 0; i < kParameterCount; ++i) {
            QCOMPARE(Base(t, i), i == 40 ? QColor(255, 255, 192) : QColor(Qt::white));
            QVERIFY(!t.window->Option1(i)->isChecked());  // the selection marks no button
        }
    }

    // With counters reset, the position stays 1 and shows "#1 / 0". The bar stays enabled, but a
    // single step cannot move past 1, and the value box stays empty.
    void groupWithoutRecordsKeepsPositionOne() {
        WindowUnderTest t;
        t.window->State().ResetCounters();
        t.window->Option1_Click(30);
        auto* scroll = t.Find<QScrollBar>("HScroll1");
        QCOMPARE(t.Text2(), QStringLiteral("#1 / 0"));
        QCOMPARE(scroll->value(), 1);
        QVERIFY(scroll->isEnabled());
        scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(scroll->value(), 1);
        QVERIFY(t.Value(30).isEmpty());
    }

    // Parameter 5 reads the beacon table and 30 the WOD table, yet one bar position 7 selects
    // record 7 in both, so 7.05 and 7.3 show together.
    void onePositionServesBothGroups() {
        WindowUnderTest t;
        DecoderState& s = t.window->State();
        Fill(s, Group::Beacon, 10);
        Fill(s, Group::Wod, 10);
        t.window->Option1_Click(5);
        auto* scroll = t.Find<QScrollBar>("HScroll1");
        scroll->setValue(7);
        QCOMPARE(t.Text2(), QStringLiteral("#7 / 10"));
        QCOMPARE(t.Value(5), QStringLiteral("7.05"));
        QCOMPARE(t.Value(30), QStringLiteral("7.3"));
        QCOMPARE(t.Find<QLabel>("Label3")->text(), QStringLiteral("2024-01-01 00:00:07"));
    }

    // Label3 shows the time of the record at the position in the group of the tab in front, and
    // other tabs leave it as it was.
    void theTimeAboveTheChartFollowsTheTabShown() {
        WindowUnderTest t;
        DecoderState& s = t.window->State();
        Fill(s, Group::Beacon, 10);
        Fill(s, Group::Wod, 4);
        // An hour apart from the filler time, so the label can only show this beacon record's
        // time.
        s.BeaconRecords.HandSlot(7).Time = "2024-01-01 10:00:07";
        t.window->Option1_Click(5);
        t.Find<QScrollBar>("HScroll1")->setValue(7);
        auto* tabs = t.Find<QTabWidget>("SSTab1");
        auto* time = t.Find<QLabel>("Label3");
        QVERIFY(time->text().isEmpty());  // the WOD tab in front, no WOD record 7
        struct Step {
            int tab;
            const char* shown;
        };
        const Step steps[] = {{kBeaconTab, "2024-01-01 10:00:07"},
                              {3, "2024-01-01 10:00:07"},  // "debug" keeps the last one's
                              {kWodTab, ""},
                              {kBeaconTab, "2024-01-01 10:00:07"}};
        for (const Step& step : steps) {
            tabs->setCurrentIndex(step.tab);
            QCOMPARE(time->text(), QString::fromLatin1(step.shown));
        }
        t.Find<QScrollBar>("HScroll1")->setValue(3);
        QCOMPARE(time->text(), QStringLiteral("2024-01-01 00:00:03"));
    }

    // The tables keep older records past a new count; they must not show as data.
    void recordsPastACountShowEmpty() {
        WindowUnderTest t;
        DecoderState& s = t.window->State();
        Fill(s, Group::Beacon, 10);
        Fill(s, Group::Wod, 10);
        // The WOD table still holds records 4..10, but the count now says 3.
        s.WodCount = 3;  // a later load with three WOD records
        t.window->Option1_Click(5);
        t.Find<QScrollBar>("HScroll1")->setValue(6);
        QVERIFY(s.WodRecords.Find(6));
        QCOMPARE(t.Value(5), QStringLiteral("6.05"));
        QVERIFY(t.Value(30).isEmpty());
        QVERIFY(t.Find<QLabel>("Label3")->text().isEmpty());
    }

    // At position 8, selecting a WOD parameter with only 3 records clamps the bar to 3. The beacon
    // box is then refreshed for record 3 as well.
    void smallerGroupMovesThePositionAndShowsIt() {
        WindowUnderTest t;
        DecoderState& s = t.window->State();
        Fill(s, Group::Beacon, 10);
        Fill(s, Group::Wod, 3);
        t.window->Option1_Click(5);
        t.Find<QScrollBar>("HScroll1")->setValue(8);
        t.window->Option1(30)->click();
        QCOMPARE(t.Find<QScrollBar>("HScroll1")->value(), 3);
        QCOMPARE(t.Text2(), QStringLiteral("#3 / 3"));
        QCOMPARE(t.Value(5), QStringLiteral("3.05"));  // shown by the nested navigation
    }

    // 40000 is past the 16-bit limit of 32767, so reaching it shows the bar's range and the record
    // index are not cut to 16 bits.
    void moreThan32767RecordsReachTheLast() {
        WindowUnderTest t;
        Fill(t.window->State(), Group::Beacon, 40000);
        t.window->Option1_Click(5);
        t.Find<QScrollBar>("HScroll1")->setValue(40000);
        QCOMPARE(t.Text2(), QStringLiteral("#40000 / 40000"));
        QCOMPARE(t.Value(5), QStringLiteral("40000.05"));
    }

    void valuesUseTheUsersDecimalSeparator() {
        WindowUnderTest t;
        Fill(t.window->State(), Group::Beacon, 2);
        // The German locale is set only around the refresh, and C is restored before comparing.
        // Record 1's 1.05 is therefore formatted with a comma while the later tests keep the C
        // locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        t.window->Option1_Click(5);
        t.window->HScroll1_Change();
        QLocale::setDefault(QLocale::c());
        QCOMPARE(t.Value(5), QStringLiteral("1,05"));
    }
};

}  // namespace

// The caller owns the new test object.
std::unique_ptr<QObject> MakeNavigationTest() {
    return std::make_unique<NavigationTest>();
}

}  // namespace nimbra::ui::test

#include "navigation_test.moc"
