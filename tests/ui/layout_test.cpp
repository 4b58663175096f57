// The window's anchors: size, tabs, cells' places, colours, menus, and the About window.
#include <qcustomplot.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <tuple>

#include "ui/chart/chart_view.h"
#include "ui/window/info_window.h"
#include "ui/window_test_support.h"

namespace nimbra::ui::test {
namespace {

// Separators have empty text, so they come out as "" entries, as the expected menu lists show.
QStringList Captions(const QList<QAction*>& actions) {
    QStringList out;
    for (const QAction* a : actions)
        out << QString(a->text()).remove('&');  // the mnemonic marks are not shown
    return out;
}

// Each slot builds its own WindowUnderTest. Slots that check sizes after a layout pass or pixels
// call show() first.
class LayoutTest : public QObject {
    Q_OBJECT

  private slots:
    void windowAndTabs() {
        WindowUnderTest t;
        t.window->show();
        QCOMPARE(t.window->windowTitle(), QStringLiteral("NIMBRA Telemetry Decoder"));
        // The minimum equal to the start size means the client area can grow but never shrink
        // below 720 by 657.
        QCOMPARE(t.window->ClientArea()->size(), QSize(720, 657));
        QCOMPARE(t.window->ClientArea()->minimumSize(), QSize(720, 657));  // and no smaller

        auto* tabs = t.Find<QTabWidget>("SSTab1");
        QCOMPARE(tabs->geometry(), QRect(8, 8, 705, 265));
        QStringList captions;
        for (int i = 0; i < tabs->count(); ++i)
            captions << tabs->tabText(i);
        QCOMPARE(captions, QStringList({"Beacon", "WOD Telemetry", "image", "debug", "frame"}));
        // The start page is index 1, "WOD Telemetry".
        QCOMPARE(tabs->currentIndex(), 1);
    }

    // Cells are placed relative to the tab control, whose pages start below the tab row.
    void cells_data() {
        // Geometry is taken relative to the tab widget, not the page. With a 16-pixel pitch from y
        // = 32, row 8 is 32 + 7 × 16 = 144, which Option1_18 and Option1_41 share on different
        // pages.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("page");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("first beacon") << "Option1_0" << 0 << QRect(8, 32, 129, 17);
        QTest::newRow("EPS Temp 1 value") << "Text1_5" << 0 << QRect(608, 48, 49, 19);
        QTest::newRow("EPS Temp 1 unit") << "Label2_5" << 0 << QRect(664, 48, 25, 17);
        QTest::newRow("Ang Velo Mag, row 8") << "Option1_18" << 0 << QRect(8, 144, 129, 17);
        QTest::newRow("wide unit deg/s") << "Label2_18" << 0 << QRect(200, 144, 33, 17);
        QTest::newRow("Radio Boot Cnt, row 8") << "Option1_41" << 1 << QRect(8, 144, 129, 17);
        QTest::newRow("last WOD") << "Option1_64" << 1 << QRect(472, 240, 129, 17);
        QTest::newRow("swapped 57 first") << "Option1_57" << 1 << QRect(8, 208, 129, 17);
        QTest::newRow("Image1") << "Image1" << 2 << QRect(8, 32, 577, 225);
        QTest::newRow("List2") << "List2" << 2 << QRect(592, 32, 105, 173);
        QTest::newRow("Label4") << "Label4" << 2 << QRect(592, 232, 105, 17);
        QTest::newRow("Text5") << "Text5" << 3 << QRect(8, 32, 577, 225);
        QTest::newRow("List5") << "List5" << 3 << QRect(592, 32, 105, 225);
    }
    void cells() {
        QFETCH(QString, name);
        QFETCH(int, page);
        QFETCH(QRect, geometry);
        WindowUnderTest t;
        t.window->show();
        auto* tabs = t.Find<QTabWidget>("SSTab1");
        auto* w = t.Find<QWidget>(name);
        QVERIFY(w);
        // The parent must be the page itself, so a cell on the wrong page fails here before its
        // position is compared.
        QCOMPARE(w->parentWidget(), tabs->widget(page));
        // mapTo turns the widget's origin into tab-widget coordinates, and the widget's own size
        // completes the rectangle.
        QCOMPARE(QRect(w->mapTo(tabs, QPoint(0, 0)), w->size()), geometry);
    }

    // These controls sit directly on the client area, so their geometry() is already in
    // client-area coordinates.
    void controlsOnTheWindow_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("Label5") << "Label5" << QRect(16, 280, 489, 17);
        QTest::newRow("Label3") << "Label3" << QRect(520, 280, 193, 17);
        QTest::newRow("Frame1") << "Frame1" << QRect(8, 304, 705, 313);
        QTest::newRow("Command1") << "Command1" << QRect(8, 624, 33, 21);
        QTest::newRow("Text4") << "Text4" << QRect(48, 624, 505, 19);
        QTest::newRow("Text2") << "Text2" << QRect(560, 624, 65, 19);
        QTest::newRow("HScroll1") << "HScroll1" << QRect(632, 624, 81, 25);
    }
    void controlsOnTheWindow() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        WindowUnderTest t;
        // Without show(), this compares the geometries the window sets when it is built.
        auto* w = t.Find<QWidget>(name);
        QCOMPARE(w->parentWidget(), t.window->ClientArea());
        QCOMPARE(w->geometry(), geometry);
    }

    // A larger window gives its room to the chart; the panel stays, the controls at the right
    // and the bottom keep their distance to the edges, the status line grows.
    void theWindowGrowsAndTheChartTakesTheRoom() {
        WindowUnderTest t;
        t.window->show();
        QWidget* client = t.window->ClientArea();
        QVERIFY(t.window->windowFlags() & Qt::WindowMaximizeButtonHint);
        // Worked: +300 and +200 turn the 720 by 657 client into 1020 by 857. Frame1 grows from 705
        // by 313 to 1005 by 513, and the chart from 689 by 289 to 989 by 489. Check1, Label3 and
        // HScroll1 move right by 300, the bottom row moves down by 200, and Text4 widens from 505
        // to 805.
        t.window->resize(t.window->width() + 300, t.window->height() + 200);
        // QTRY_COMPARE waits, because a shown window's resize reaches the client area through
        // events.
        QTRY_COMPARE(client->size(), QSize(1020, 857));
        QCOMPARE(t.Find<QWidget>("SSTab1")->geometry(), QRect(8, 8, 705, 265));
        QCOMPARE(t.window->Frame1()->geometry(), QRect(8, 304, 1005, 513));
        QCOMPARE(t.window->Chart()->geometry(), QRect(8, 16, 989, 489));
        QCOMPARE(t.window->Check1()->geometry(), QRect(972, 488, 25, 17));
        QCOMPARE(t.Find<QWidget>("Label3")->geometry(), QRect(820, 280, 193, 17));
        QCOMPARE(t.window->Text4()->geometry(), QRect(48, 824, 805, 19));
        QCOMPARE(t.Find<QWidget>("HScroll1")->geometry(), QRect(932, 824, 81, 25));
        QCOMPARE(t.Find<QWidget>("Command1")->geometry(), QRect(8, 824, 33, 21));
        auto* chart = t.window->findChild<ChartView*>(QStringLiteral("MSChart1"));
        // The plot inside the chart takes the chart's whole 989 by 489.
        QCOMPARE(chart->Plot()->size(), QSize(989, 489));

        // Shrinking back must give the start geometries again, so growing leaves no lasting
        // change.
        t.window->resize(t.window->width() - 300, t.window->height() - 200);
        QTRY_COMPARE(client->size(), QSize(720, 657));
        QCOMPARE(t.window->Chart()->geometry(), QRect(8, 16, 689, 289));
        QCOMPARE(t.window->Check1()->geometry(), QRect(672, 288, 25, 17));
        QCOMPARE(t.window->Text4()->geometry(), QRect(48, 624, 505, 19));
    }

    // The record position of a million-frame load fits its box whole (it lost its "#").
    void theRecordPositionIsShownWhole() {
        WindowUnderTest t;
        t.window->show();
        auto* box = t.Find<QLineEdit>("Text2");
        const QFont normal = box->font();
        // "#1 / 333334" is the longest position text tested. The fit check leaves 4 pixels of
        // margin inside the box's contents rectangle.
        box->setText(QStringLiteral("#1 / 333334"));
        QVERIFY(QFontMetrics(box->font()).horizontalAdvance(box->text()) <=
                box->contentsRect().width() - 4);
        QCOMPARE(box->toolTip(), box->text());
        box->setText(QStringLiteral("#1 / 6"));
        // Comparing with the font saved before the long text shows that a short text leaves the
        // box with its normal font.
        QCOMPARE(box->font(), normal);
    }

    void settingsAtStart() {
        WindowUnderTest t;
        QCOMPARE(t.window->Chart()->objectName(), QStringLiteral("MSChart1"));
        QCOMPARE(t.window->Chart()->parentWidget(), t.window->Frame1());
        QCOMPARE(t.window->Chart()->geometry(), QRect(8, 16, 689, 289));
        QCOMPARE(t.window->Chart()->toolTip(), QStringLiteral("graphical value"));
        QCOMPARE(t.window->Check1()->parentWidget(), t.window->Frame1());
        QCOMPARE(t.window->Check1()->geometry(), QRect(672, 288, 25, 17));
        QVERIFY(t.window->Check1()->isChecked());
        QCOMPARE(t.window->Check1()->text(), QStringLiteral("B"));
        QCOMPARE(t.window->Command1()->text(), QStringLiteral("S"));
        auto* scroll = t.Find<QScrollBar>("HScroll1");
        // Positions count from 1, and a fresh window starts at the first one.
        QCOMPARE(scroll->minimum(), 1);
        QCOMPARE(scroll->value(), 1);

        int hints = 0;
        // One pass over every parameter checks that no value is shown yet and that only 32 and 58
        // are grey (192, 192, 192). The pass also checks that their tooltips start with the
        // warning and counts the captions whose tooltip is kXyzHint.
        for (int i = 0; i < kParameterCount; ++i) {
            QVERIFY(t.Value(i).isEmpty());
            const QColor text = t.Find<QLineEdit>(QStringLiteral("Text1_%1").arg(i))
                                    ->palette()
                                    .color(QPalette::Text);
            QCOMPARE(text == QColor(192, 192, 192), i == 32 || i == 58);
            // A grey box says why it is grey.
            const QString tip = t.Find<QLineEdit>(QStringLiteral("Text1_%1").arg(i))->toolTip();
            QCOMPARE(tip.startsWith("Shown in grey: read this value with care."),
                     i == 32 || i == 58);
            if (t.window->Option1(i)->toolTip() == QString::fromLatin1(kXyzHint)) ++hints;
        }
        // Exactly 20 captions carry the hint, no more and no fewer.
        QCOMPARE(hints, 20);
        QVERIFY(t.Find<QLineEdit>("Text1_32")->toolTip().contains("frame bytes 26-27"));
        QVERIFY(t.Find<QLineEdit>("Text1_58")->toolTip().contains("frame bytes 78-79"));
        QCOMPARE(t.window->Option1(5)->text(), QStringLiteral("EPS Temp 1"));
        QCOMPARE(t.Find<QLabel>("Label2_5")->text(), QStringLiteral("°C"));
        QVERIFY(t.Find<QLabel>("Label2_0")->text().isEmpty());
        QCOMPARE(t.window->Text4()->palette().color(QPalette::Text), QColor(128, 128, 128));
        auto* debug = t.Find<QTableView>("Text5");
        QVERIFY(QFontInfo(debug->font()).fixedPitch());
        // Rows of one line each, all the same height.
        QCOMPARE(debug->verticalHeader()->defaultSectionSize(), QFontMetrics(debug->font()).height());
        // Before any load, Label4 shows its own object name.
        QCOMPARE(t.Find<QLabel>("Label4")->text(), QStringLiteral("Label4"));
    }

    // The screenshot's converter makes (240, 240, 240) transparent: the tab pages and the form
    // around the chart show exactly that grey, not the style's own shades.
    void backgroundIsTheFormsGrey() {
        WindowUnderTest t;
        t.window->show();
        const QImage client = t.window->ClientArea()->grab().toImage();
        // The three points are in client-area coordinates, and the pixels are read from a grab of
        // the shown window.
        for (const QPoint at : {QPoint(238, 60), QPoint(300, 290), QPoint(700, 20)}) {
            QCOMPARE(client.pixelColor(at), QColor(240, 240, 240));
        }
    }

    void menus() {
        WindowUnderTest t;
        QMenuBar* bar = t.window->menuBar();
        // The bar has five titles, and each menu below is matched entry by entry, with "" for each
        // separator.
        QCOMPARE(Captions(bar->actions()),
                 QStringList({"File", "TLM File", "View", "Limits", "Info"}));
        QCOMPARE(Captions(t.Find<QMenu>("MnuFile")->actions()),
                 QStringList({"Open Kiss File", "Open Textfile (gr-satellites)", "Open SatNOGS CSV",
                              QString::fromUtf8("Connect to KISS Server…"), "Disconnect",
                              "Open Archive…", "Share Frames…", "Fetch from SatNOGS DB…",
                              "Export Frames…", "", "Keep Frames in the Archive",
                              "Merge Duplicate Frames", "", QString::fromUtf8("Export Chart…"),
                              QString::fromUtf8("Export Chart Data…"), "", "Exit"}));
        QCOMPARE(Captions(t.Find<QMenu>("MnuSettings")->actions()),
                 QStringList({"Write CSV File", "Write TLM File"}));
        QCOMPARE(Captions(t.Find<QMenu>("MnuLimitsMenu")->actions()),
                 QStringList({"Next Out of Limits", "Previous Out of Limits", "", "Limits\u2026"}));
        QCOMPARE(Captions(t.Find<QMenu>("MnuView")->actions()),
                 QStringList({"Time Axis (UTC)", "Magnetometer |B|",
                              QString::fromUtf8("Value Range…"), "Automatic Value Range"}));
        // The last bar entry has no menu, so choosing it runs the command directly.
        QVERIFY(!bar->actions().last()->menu());  // the Info title is the command itself
    }

    // Every command has its mnemonic and its shortcut, and the menus show the shortcut.
    void mnemonicsAndShortcuts_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("keys");
        // The row name is the action's object name, which the test slot passes to findChild.
        const std::tuple<const char*, const char*, QKeySequence> rows[] = {
            {"MnuOpenKissFile", "Open &Kiss File", QKeySequence("Ctrl+O")},
            {"MenuFileOpen", "Open &Textfile (gr-satellites)", QKeySequence("Ctrl+T")},
            {"MnuOpenCSV", "Open &SatNOGS CSV", QKeySequence("Ctrl+Shift+O")},
            {"MenuFileExit", "E&xit", QKeySequence("Ctrl+Q")},
            {"WriteCSVFile", "Write &CSV File", QKeySequence("Ctrl+E")},
            {"WriteTLMFile", "Write T&LM File", QKeySequence("Ctrl+R")},
            {"MnuInfo", "&Info", QKeySequence("F1")},
        };
        for (const auto& [action, text, keys] : rows)
            QTest::newRow(action) << QString(action) << QString(text) << keys;
    }
    void mnemonicsAndShortcuts() {
        QFETCH(QString, action);
        QFETCH(QString, text);
        QFETCH(QKeySequence, keys);
        WindowUnderTest t;
        const QAction* a = t.window->findChild<QAction*>(action);
        QVERIFY(a);
        // The raw text still holds its "&", so the mnemonic letter is compared as well.
        QCOMPARE(a->text(), text);
        QCOMPARE(a->shortcut(), keys);
        // Both menu titles are the same for every row and are checked each time.
        QCOMPARE(t.Find<QMenu>("MnuFile")->title(), QStringLiteral("&File"));
        QCOMPARE(t.Find<QMenu>("MnuSettings")->title(), QStringLiteral("&TLM File"));
    }

    // The About window closes with its button and with Escape.
    void aboutWindowClosesWithItsButtonAndEscape() {
        WindowUnderTest t;
        t.window->show();
        t.Trigger("MnuInfo");
        Info* info = t.window->InfoWindow();
        QVERIFY(info->CloseButton()->isVisible());
        QCOMPARE(info->CloseButton()->text(), QStringLiteral("&Close"));
        // The button must lie inside the dialog's own rectangle, not just be visible.
        QVERIFY(info->rect().contains(info->CloseButton()->geometry()));
        info->CloseButton()->click();
        QVERIFY(!info->isVisible());
        t.Trigger("MnuInfo");
        QVERIFY(info->isVisible());
        // Escape is sent to the Info widget itself, not to the main window.
        QTest::keyClick(info, Qt::Key_Escape);
        QVERIFY(!info->isVisible());
    }

    void aboutWindowIsOneAndGoesWithTheProgram() {
        WindowUnderTest t;
        t.window->show();
        t.Trigger("MnuInfo");
        Info* info = t.window->InfoWindow();
        QVERIFY(info && info->isVisible());
        // Non-modal, so the main window stays usable while Info is open.
        QVERIFY(!info->isModal());
        QCOMPARE(info->windowTitle(), QStringLiteral("Info"));
        QCOMPARE(info->size(), QSize(611, 319));
        // The pattern is three dot-separated numbers, four blanks, then a two-digit day, a
        // three-letter month and a four-digit year in parentheses.
        QVERIFY(QRegularExpression(R"(^Version \d+\.\d+\.\d+    \(\d\d [A-Z][a-z]{2} \d{4}\)$)")
                    .match(info->Label2()->text())
                    .hasMatch());
        QVERIFY(info->Label11()->text().contains("MERCHANTABILITY"));

        info->close();
        t.Trigger("MnuInfo");
        // A second trigger after close returns the same Info object, so one instance is reused and
        // not rebuilt.
        QCOMPARE(t.window->InfoWindow(), info);
        QVERIFY(info->isVisible());

        // Exit hides Info and counts exactly one end in t.ends.
        t.Trigger("MenuFileExit");
        QVERIFY(!info->isVisible());
        QCOMPARE(t.ends, 1);
    }
};

}  // namespace

// Hands the caller a new LayoutTest that it owns.
std::unique_ptr<QObject> MakeLayoutTest() {
    return std::make_unique<LayoutTest>();
}

}  // namespace nimbra::ui::test

#include "layout_test.moc"
