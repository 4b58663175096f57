// The "frame" tab: the highlighted bytes of a beacon, a WOD and an image frame, and that the
// view follows the selected parameter and the record position.
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>

#include "ui/window/frame_view.h"
#include "ui/window_test_support.h"

namespace nimbra::ui::test {
namespace {

// The hex text under each highlight, in the order they were laid.
QStringList HighlightedTexts(const FrameView& view) {
    QStringList out;
    for (const auto& s : view.Hex()->extraSelections())
        out << s.cursor.selectedText();
    return out;
}

class FrameViewTest : public QObject {
    Q_OBJECT

  private slots:
    // pdu_ts.txt: beacon 4 is all 0xDB bytes; WOD record 1 holds Battery Volt 0x23E1 at frame
    // bytes 30-31 and its time 0x5F5E0FF9 at 4-7; image frame 3 carries chunk 2.
    void highlightedRange_data() {
        QTest::addColumn<bool>("image");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("highlights");  // the field's last
        QTest::addColumn<QString>("title");
        QTest::newRow("beacon EPS Temp 1") << false << 5 << 4 << 10 << 1 << QStringList{"DB"}
                                           << "Beacon record 4, 38 bytes";
        QTest::newRow("WOD Battery Volt")
            << false << 34 << 1 << 30 << 2 << QStringList{"5F 5E 0F F9", "23 E1"}
            << "WOD record 1, 96 bytes";
        QStringList jpeg;  // bytes 6..133 row by row: 10, seven rows of 16, then 6
        for (int row = 0; row < 9; ++row)
            jpeg << QString();
        QTest::newRow("image chunk number")
            << true << 5 << 3 << 4 << 2 << (jpeg << "00 02") << "Image frame 3, 138 bytes";
    }
    void highlightedRange() {
        QFETCH(bool, image);
        QFETCH(int, selected);
        QFETCH(int, position);
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(QStringList, highlights);
        QFETCH(QString, title);
        WindowUnderTest t;
        t.window->LoadPaths({t.Copy("pdu_ts.txt", "pass.txt")});
        FrameView& view = *t.window->FrameBytesView();
        view.SetSource(image ? FrameView::Source::ImageFrame : FrameView::Source::Record);
        t.window->Option1_Click(selected);
        t.Find<QScrollBar>("HScroll1")->setValue(position);

        QCOMPARE(t.Find<QLabel>("FrameTitle")->text(), title);
        QCOMPARE(view.Highlighted(), (ByteRange{first, count}));
        const QStringList shown = HighlightedTexts(view);
        QCOMPARE(shown.size(), highlights.size());
        QCOMPARE(shown.back(), highlights.back());
        for (int i = 0; i + 1 < highlights.size(); ++i)
            if (!highlights[i].isEmpty()) QCOMPARE(shown[i], highlights[i]);
        if (image) {  // the 128 JPEG bytes in the rows before: 6..15, 16..127, 128..133
            QCOMPARE(shown.front(), view.Hex()->document()->findBlockByNumber(0).text().mid(
                                        HexColumn(6)));
            QCOMPARE(shown[8].size(), 6 * 3 - 1);
            QCOMPARE(shown[1].size(), 16 * 3 - 1);
        }
        QVERIFY(view.FieldText().contains(
            image ? QStringLiteral("0x0002 = chunk 2")
                  : selected == 34 ? QStringLiteral("0x23E1 = 9185, / 1000 = 9.185 V")
                                   : QStringLiteral("0xDB = 219, - 100 = 119 \u00B0C")));
        if (selected == 34)
            QVERIFY(t.Find<QLabel>("FrameTime")->text().contains("= 2020-09-13 12:26:33"));
        // Where the record's time came from, here and in the time label's tooltip.
        if (!image) {
            const QString origin = selected == 34
                                       ? QStringLiteral("time from the satellite's own clock (WOD)")
                                       : QStringLiteral("time from a gr-satellites time line");
            QVERIFY(t.Find<QLabel>("FrameTime")->text().endsWith(origin));
            QVERIFY(t.Find<QLabel>("Label3")->toolTip().contains(origin));
        }
    }

    void followsSelectionAndPositionOnItsOwnTab() {
        WindowUnderTest t;
        auto* tabs = t.Find<QTabWidget>("SSTab1");
        QCOMPARE(tabs->tabText(4), QStringLiteral("frame"));
        QCOMPARE(tabs->widget(4), t.window->FrameBytesView());
        QCOMPARE(t.Find<QLabel>("FrameTitle")->text(), QStringLiteral("No frame loaded"));

        t.window->LoadPaths({t.Copy("pdu_ts.txt", "pass.txt")});
        auto* title = t.Find<QLabel>("FrameTitle");
        QCOMPARE(title->text(), QStringLiteral("Beacon record 1, 38 bytes"));  // parameter 5
        QCOMPARE(t.window->FrameBytesView()->Hex()->toPlainText().split('\n').size(), 3);
        t.Find<QScrollBar>("HScroll1")->setValue(3);
        QCOMPARE(title->text(), QStringLiteral("Beacon record 3, 38 bytes"));
        t.window->Option1_Click(40);  // WOD: three records, the position stays at 3
        QCOMPARE(title->text(), QStringLiteral("WOD record 3, 96 bytes"));
        QCOMPARE(t.window->FrameBytesView()->Highlighted(), (ByteRange{42, 2}));

        // A second load with fewer records: the old frames above its count are not shown.
        t.window->Option1_Click(5);
        t.Find<QScrollBar>("HScroll1")->setValue(6);
        t.window->LoadPaths({t.Write("short.kss", BeaconKiss(2))});
        QCOMPARE(t.window->State().Count(Group::Beacon), 2);
        QCOMPARE(t.window->SelectedParameter(), 5);
        t.window->FrameBytesView()->Show(5, 6);  // slot 6 still holds the first load's frame
        QCOMPARE(title->text(), QStringLiteral("Beacon record 6: none in this load"));
        QCOMPARE(t.window->FrameBytesView()->Highlighted(), ByteRange{});
    }
};

}  // namespace

std::unique_ptr<QObject> MakeFrameViewTest() {
    return std::make_unique<FrameViewTest>();
}

}  // namespace nimbra::ui::test

#include "frame_view_test.moc"
