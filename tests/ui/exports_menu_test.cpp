// The "TLM File" menu: both exports report in the status line, and the TLM report holds what
// the panel shows at the current position.
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

#include "ui/window_test_support.h"

namespace nimbra::ui::test {
namespace {

class ExportsMenuTest : public QObject {
    Q_OBJECT

  private slots:
    void beforeAnyLoadThereIsNoInputFile() {
        WindowUnderTest t;
        t.Trigger("WriteTLMFile");
        QCOMPARE(t.Text4(), QStringLiteral("no input file"));
        t.Trigger("WriteCSVFile");
        QCOMPARE(t.Text4(), QStringLiteral("no input file"));
    }

    void tlmReportHoldsWhatThePanelShows() {
        WindowUnderTest t;
        t.window->LoadPaths({t.Copy("kiss_ts.kss", "pass.2018.kss")});
        t.Find<QScrollBar>("HScroll1")->setValue(5);  // 6 beacons, but only 3 WOD records

        t.Trigger("WriteTLMFile");
        const QString path = t.Path("pass.tlm");
        QCOMPARE(t.Text4(), path + " has been written");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 36);  // 35 lines, each CR LF ended

        // The right-hand cell of parameter i's line: caption, value and unit after " |  ".
        auto rightCell = [&](int i) {
            const QByteArray& line = lines.at(3 + i / 2);
            return line.mid(line.indexOf(" |  ") + 4);
        };
        const QByteArray eps = rightCell(4);  // parameters 4 and 5
        const QByteArray value = t.Value(5).toLatin1();
        const auto width =
            std::max<qsizetype>(10, value.size());  // a longer value is written whole
        QCOMPARE(eps.left(20), QByteArray("EPS Temp 1").leftJustified(20));
        QCOMPARE(eps.mid(20, width), value.leftJustified(10));
        QCOMPARE(eps.mid(20 + width), QByteArray("\xB0"
                                                 "C")
                                              .leftJustified(8) +
                                          "\r");
        QCOMPARE(rightCell(24).mid(20, 10), QByteArray(10, ' '));  // parameter 25, shown empty
        QVERIFY(!t.Value(5).isEmpty());
        QVERIFY(t.Value(25).isEmpty());  // past the WOD count: ten spaces in the report
    }

    void csvFilesReportTheBeaconFileLast() {
        WindowUnderTest t;
        t.window->LoadPaths({t.Copy("kiss_ts.kss", "pass.kss")});
        t.Trigger("WriteCSVFile");
        QCOMPARE(t.Text4(), t.Path("pass_beacon.csv") + " has been written");
        QVERIFY(QFile::exists(t.Path("pass_wod.csv")));
    }
};

}  // namespace

std::unique_ptr<QObject> MakeExportsMenuTest() {
    return std::make_unique<ExportsMenuTest>();
}

}  // namespace nimbra::ui::test

#include "exports_menu_test.moc"
