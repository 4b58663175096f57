// The three open commands through the dialog seam, and loads from the command line or a drop.
#include <QListWidget>
#include <QMimeData>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include "readers/capture_readers.h"
#include "ui/window/look.h"
#include "ui/window/open_commands.h"
#include "ui/window/status_line.h"
#include "ui/window_test_support.h"

namespace nimbra::ui::test {
namespace {

// What a load may change, to show that something left it all as it was.
struct Snapshot {
    explicit Snapshot(const WindowUnderTest& t)
        : beacons(t.window->State().Count(Group::Beacon)),
          wods(t.window->State().Count(Group::Wod)),
          images(t.window->State().ImageFrameCount),
          logSize(t.Find<QTableView>("Text5")->model()->rowCount()),
          currentFile(t.window->CurrentFile()),
          summaries(Lines(t.Find<QListWidget>("List5"))),
          list3(t.window->List3()) {
        for (int i = 0; i < kParameterCount; ++i)
            values << t.Value(i);
    }
    bool operator==(const Snapshot&) const = default;

    std::int64_t beacons, wods;
    int images;
    int logSize;  // lines in the debug tab
    QString currentFile;
    QStringList summaries, list3, values;
};

class OpenCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void eachCommandAsksForItsKind() {
        WindowUnderTest t;
        t.Trigger("MnuOpenKissFile");
        t.Trigger("MenuFileOpen");
        t.Trigger("MnuOpenCSV");
        QCOMPARE(t.filters, QStringList({"KISS Files (*.kss);;All Files (*)",
                                         "Text Files (*.txt);;All Files (*)",
                                         "CSV Files (*.csv);;All Files (*)"}));
    }

    // The title names the capture loaded last.
    void titleNamesTheLastCapture() {
        WindowUnderTest t;
        t.answers.push_back(QStringList{t.Write("b_pass.kss", BeaconKiss(2)),
                                        t.Write("a_pass.kss", BeaconKiss(1))});
        t.Trigger("MnuOpenKissFile");
        QCOMPARE(t.window->windowTitle(), QStringLiteral("b_pass.kss - NIMBRA Telemetry Decoder"));
    }

    // A file that gives no frame says so, naming the kind it was read as.
    void fileWithoutFramesSaysSo_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty KISS") << "empty.kss" << QByteArray() << "KISS";
        QTest::newRow("text without PDUs")
            << "notes.txt" << QByteArray("hello\n") << "gr-satellites text";
        QTest::newRow("CSV of another program")
            << "other.csv" << QByteArray("a;b;c\r\n1;2;3\r\n") << "SatNOGS CSV";
    }
    void fileWithoutFramesSaysSo() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kind);
        WindowUnderTest t;
        t.window->LoadPaths({t.Write(name, bytes)});
        QCOMPARE(t.Text4(), t.Path(name) + ": no frame found (is it a " + kind + " capture?)");
    }

    // The status line shows a long text elided in the middle, the whole of it as its tooltip.
    void statusLineShowsItsWholeText() {
        WindowUnderTest t;
        t.window->show();
        auto* status = dynamic_cast<StatusLine*>(t.window->Text4());
        QVERIFY(status);
        const QString shortText = QStringLiteral("/tmp/pass.kss");
        t.window->ShowStatus(shortText);
        QCOMPARE(status->ShownText(), shortText);
        const QString longText = "/" + QString("very-long-folder/").repeated(12) + "pass.kss";
        t.window->ShowStatus(longText);
        QCOMPARE(status->text(), longText);
        QCOMPARE(status->toolTip(), longText);
        const QString shown = status->ShownText();
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(shown.startsWith("/very-long"));
        QVERIFY(shown.endsWith("pass.kss"));
    }

    // Files are read in ascending order of their paths, letter case ignored, and every KISS
    // file adds this load's running totals.
    void filesLoadInSortedOrderWithRunningTotals() {
        WindowUnderTest t;
        t.answers.push_back(QStringList{t.Write("c.kss", BeaconKiss(4)),
                                        t.Write("B.kss", BeaconKiss(3)),
                                        t.Write("a.kss", BeaconKiss(2))});
        t.Trigger("MnuOpenKissFile");
        QCOMPARE(t.window->List3(),
                 QStringList({t.Path("a.kss"), t.Path("B.kss"), t.Path("c.kss")}));
        QCOMPARE(t.window->CurrentFile(), t.Path("c.kss"));
        QCOMPARE(t.Text4(), t.Path("c.kss"));
        QCOMPARE(Lines(t.Find<QListWidget>("List5")),
                 QStringList({"Beacons: 2", "WOD: 0", "Image: 0", "Beacons: 5", "WOD: 0",
                              "Image: 0", "Beacons: 9", "WOD: 0", "Image: 0"}));
        QCOMPARE(t.window->SelectedParameter(), 5);
        QVERIFY(t.window->Option1(5)->isChecked());
        QCOMPARE(t.Text2(), QStringLiteral("#1 / 9"));
        QVERIFY(!t.Value(5).isEmpty());

        // Beyond ASCII too, in the command line's order (the core's).
        const QStringList named = {t.Write(QStringLiteral("Ärger.kss"), BeaconKiss(1)),
                                   t.Write(QStringLiteral("Zebra.kss"), BeaconKiss(1)),
                                   t.Write(QStringLiteral("äpfel.kss"), BeaconKiss(1))};
        t.window->LoadPaths(named);
        QCOMPARE(t.window->List3(), QStringList({named[1], named[2], named[0]}));
    }

    void aSecondLoadStartsAtRecordOne() {
        WindowUnderTest t;
        t.answers.push_back(QStringList{t.Copy("kiss_ts.kss", "one.kss")});
        t.answers.push_back(QStringList{t.Copy("satnogs.csv", "two.csv")});
        t.Trigger("MnuOpenKissFile");
        t.Trigger("MnuOpenCSV");
        QCOMPARE(t.window->State().Count(Group::Beacon), 6);
        QCOMPARE(t.window->State().Count(Group::Wod), 3);
        QCOMPARE(t.window->State().ImageFrameCount, 6);
        QCOMPARE(t.Find<QListWidget>("List5")->count(), 3);  // no summary for the CSV load
    }

    // The debug tab shows each logged line as the readers write it, the newest from its start.
    void debugTabShowsTheLogLineByLine() {
        WindowUnderTest t;
        t.window->show();
        auto* view = t.Find<QTableView>("Text5");
        t.Find<QTabWidget>("SSTab1")->setCurrentWidget(view->parentWidget());
        t.answers.push_back(QStringList{t.Copy("kiss_ts.kss", "one.kss")});
        t.answers.push_back(QStringList{t.Copy("satnogs.csv", "two.csv")});
        t.Trigger("MnuOpenKissFile");
        t.Trigger("MnuOpenCSV");

        DecoderState core;  // the same two loads as one text
        for (const char* name : {"one.kss", "two.csv"})
            QVERIFY(LoadCaptureFile(core, *KindFromExtension(name), ToPath(t.Path(name))).ok);
        QStringList expected = QString::fromLatin1(core.FrameLog).split(QStringLiteral("\r\n"));
        expected.removeLast();  // after the last CR LF
        QAbstractItemModel* model = view->model();
        QCOMPARE(model->rowCount(), expected.size());
        for (int r = 0; r < model->rowCount(); ++r)
            QCOMPARE(model->index(r, 0).data().toString(), expected[r]);

        const QRect newest = view->visualRect(model->index(model->rowCount() - 1, 0));
        QVERIFY(view->viewport()->rect().contains(newest.bottomLeft()));
        QCOMPARE(view->horizontalScrollBar()->value(), 0);
    }

    void cancelLeavesEverythingAsItWas() {
        WindowUnderTest t;
        t.answers.push_back(QStringList{t.Copy("satnogs.csv", "x.csv")});
        t.Trigger("MnuOpenCSV");
        t.Find<QScrollBar>("HScroll1")->setValue(4);
        const Snapshot before(t);
        QVERIFY(!before.values[5].isEmpty());

        t.answers.push_back(std::nullopt);
        t.Trigger("MnuOpenKissFile");  // would have read x.csv again with the KISS reader
        QCOMPARE(t.filters.size(), 2);
        QVERIFY(Snapshot(t) == before);
    }

    void tooManyNamesShowTheMessageAndLoadNothing() {
        WindowUnderTest t;
        QStringList many;
        for (int i = 0; i < 60; ++i)
            many << t.Path(
                QStringLiteral("capture_from_the_ground_station_%1.kss").arg(i, 3, 10, QChar('0')));
        QVERIFY(OpenCommands::ChoiceLength(many) > kMaxChoiceChars);
        const Snapshot before(t);
        t.answers.push_back(many);
        t.Trigger("MnuOpenKissFile");
        QCOMPARE(t.messages, QStringList({QString::fromUtf8(kTooManyFiles)}));
        QVERIFY(Snapshot(t) == before);
    }

    void unreadableFileIsReportedAndTheOthersLoad() {
        WindowUnderTest t;
        const QString good = t.Copy("kiss_ts.kss", "a_good.kss");
        const QString missing = t.Path("b_missing.kss");
        t.answers.push_back(QStringList{missing, good});
        t.Trigger("MnuOpenKissFile");
        QCOMPARE(t.window->State().Count(Group::Beacon), 6);
        QVERIFY2(t.Text4().startsWith(missing + " could not be read"), qPrintable(t.Text4()));
        // The unreadable file still adds its summary, with the counts unchanged.
        QCOMPARE(Lines(t.Find<QListWidget>("List5")).mid(3),
                 QStringList({"Beacons: 6", "WOD: 3", "Image: 6"}));
    }

    // Command-line files: one load, each file with the reader of its extension.
    void pathsLoadByExtension() {
        WindowUnderTest t;
        const QString other = t.Write("notes.doc", "not a capture");
        t.window->LoadPaths({t.Copy("satnogs.csv", "3.csv"), t.Copy("pdu_ts.txt", "2.txt"),
                             t.Copy("kiss_ts.kss", "1.kss"), other});
        QCOMPARE(t.window->State().Count(Group::Beacon), 18);
        QCOMPARE(t.window->State().Count(Group::Wod), 9);
        QCOMPARE(t.window->CurrentFile(), t.Path("3.csv"));  // notes.doc is not read
        QCOMPARE(Lines(t.Find<QListWidget>("List5")),
                 QStringList({"Beacons: 6", "WOD: 3", "Image: 6"}));
        QVERIFY2(t.Text4().contains(other + " is not a capture file"), qPrintable(t.Text4()));
    }

    // A SatNOGS export saved on Linux, or cut before its last line end, shows what it shows
    // as exported.
    void satnogsExportLoadsAlikeWhateverItsLineEnds_data() {
        QTest::addColumn<bool>("lf");
        QTest::addColumn<bool>("lastLineEnded");
        QTest::newRow("LF") << true << true;
        QTest::newRow("CR LF, last line without its end") << false << false;
        QTest::newRow("LF, last line without its end") << true << false;
    }
    void satnogsExportLoadsAlikeWhateverItsLineEnds() {
        QFETCH(bool, lf);
        QFETCH(bool, lastLineEnded);
        QFile fixture(Fixture("satnogs.csv"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QByteArray bytes = fixture.readAll();
        const Snapshot expected = [&] {
            WindowUnderTest original;
            original.window->LoadPaths({original.Write("pass.csv", bytes)});
            return Snapshot(original);
        }();
        QCOMPARE(expected.beacons, 6);
        if (lf) bytes.replace("\r\n", "\n");
        if (!lastLineEnded) bytes.chop(lf ? 1 : 2);
        WindowUnderTest t;
        t.window->LoadPaths({t.Write("pass.csv", bytes)});
        Snapshot got(t);
        QCOMPARE(got.list3, QStringList{t.Path("pass.csv")});
        got.currentFile = expected.currentFile;  // the same name in another folder
        got.list3 = expected.list3;
        QVERIFY(got == expected);
    }

    // Hex that is not hex is decoded as always, and said: on the status line and, with
    // file, line and character, in the load summary.
    void hexThatIsNotHexIsReported() {
        WindowUnderTest t;
        const QByteArray beacon = QByteArray(38, '\x4E').toHex().toUpper();
        const QString path = t.Write("pass.csv", "2024-03-21 10:15:02|" + beacon + "\r\n" +
                                                     "2024-03-21 10:15:01|ZZZZ\r\n" +
                                                     "2024-03-21 10:15:00|" + beacon + "\r\n");
        t.window->LoadPaths({path});
        QCOMPARE(t.window->State().Count(Group::Beacon), 2);
        QCOMPARE(t.Text4(),
                 QStringLiteral("pass.csv: 1 line(s) of hex that is not hex (see the debug tab)"));
        QCOMPARE(Lines(t.Find<QListWidget>("List5")),
                 QStringList({"Not hex in pass.csv: 1 line(s)", "  line 2, column 21: \"Z\""}));
    }

    void droppedFilesLoad() {
        WindowUnderTest t;
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(t.Copy("kiss_ts.kss", "dropped.kss"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(t.window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(t.window.get(), &drop);
        QCoreApplication::processEvents();
        QCOMPARE(t.window->CurrentFile(), t.Path("dropped.kss"));
        QCOMPARE(t.window->State().Count(Group::Beacon), 6);
    }

    // The CSV reader lets window events run per line: commands that arrive then must not start
    // a load inside the load.
    void noLoadStartsInsideALoad() {
        WindowUnderTest t;
        const QString kiss = t.Copy("kiss_ts.kss", "k.kss");
        t.answers.push_back(QStringList{t.Copy("satnogs.csv", "s.csv")});
        bool ran = false;
        QMetaObject::invokeMethod(
            t.window.get(),
            [&] {
                ran = true;
                QVERIFY(t.window->Loading());
                t.window->LoadPaths({kiss});
                t.Trigger("MnuOpenKissFile");
                t.window->WriteCsv();
            },
            Qt::QueuedConnection);
        t.Trigger("MnuOpenCSV");
        QVERIFY(ran);
        QCOMPARE(t.filters.size(), 1);
        QCOMPARE(t.window->CurrentFile(), t.Path("s.csv"));
        QCOMPARE(t.window->State().Count(Group::Beacon), 6);
        QCOMPARE(t.Find<QListWidget>("List5")->count(), 0);
        QVERIFY(!QFile::exists(t.Path("s_beacon.csv")));
        QVERIFY(!t.window->Loading());
        QVERIFY(t.window->findChild<QAction*>("MnuOpenKissFile")->isEnabled());
    }

    void leavingDuringALoadStopsIt() {
        WindowUnderTest t;
        t.answers.push_back(QStringList{t.Copy("satnogs.csv", "s.csv")});
        // Events run once before the reader starts, then before each line: an event posted from
        // the first round arrives inside the reader, at its first line.
        QString countdownAtExit;
        auto exit = [&] {
            countdownAtExit = t.Text2();
            t.Trigger("MenuFileExit");
        };
        QMetaObject::invokeMethod(
            t.window.get(),
            [&] { QMetaObject::invokeMethod(t.window.get(), exit, Qt::QueuedConnection); },
            Qt::QueuedConnection);
        t.Trigger("MnuOpenCSV");
        QCOMPARE(t.ends, 1);
        QCOMPARE(countdownAtExit, QStringLiteral("17"));  // inside the reader, at its first line
        QCOMPARE(t.window->State().Count(Group::Beacon), 0);
        QCOMPARE(t.window->State().Images.FilesWritten.size(), std::size_t{1});
    }
};

}  // namespace

std::unique_ptr<QObject> MakeOpenCommandsTest() {
    return std::make_unique<OpenCommandsTest>();
}

}  // namespace nimbra::ui::test

#include "open_commands_test.moc"
