// The main window's controls at their places and sizes, and the tab control.
#include "ui/window/form1_layout.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QHeaderView>
#include <QTableView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionTabWidgetFrame>
#include <span>

#include "ui/window/look.h"
#include "ui/window/status_line.h"

namespace nimbra::ui {
namespace {

// Client area size in twips. The controls below stack down it: tabs 120–4095, labels from 4200,
// Frame1 4560–9255, bottom row from 9360. HScroll1 ends at 9360 + 375 = 9735, inside 9855.
constexpr int kClientWidth = 10800, kClientHeight = 9855;  // twips

// Parameters by row on the two parameter tabs, left to right; -1 leaves a column empty.
using Row = std::array<int, 3>;
// Indexes 0–22 each appear once here and 23–64 once in kWodRows. Every index must be below
// kParameterCount. An index listed twice would overwrite the first control's slot in the Text1,
// Label2 and Option1 arrays. Row order need not follow index order: 18 sits in the last row.
constexpr Row kBeaconRows[] = {{0, 1, 2},    {3, 4, 5},    {6, 7, 8},    {9, 10, 11},
                               {12, 13, 14}, {15, 16, 17}, {19, 20, 21}, {18, 22, -1}};
// Fourteen rows: the last starts at 480 + 13 * 240 = 3600 and its 285-high box ends at 3885,
// inside the tab control's 3975 height.
constexpr Row kWodRows[] = {{23, 24, 25}, {26, 27, 28}, {29, 30, 31}, {32, 33, 34}, {35, 36, 37},
                            {38, 39, 40}, {42, 43, 44}, {41, 45, 46}, {47, 48, 49}, {50, 51, 52},
                            {53, 54, 55}, {57, 56, 58}, {60, 59, 61}, {63, 62, 64}};
// Each column holds option (1935 wide), value box at +2040 (735 wide), unit at +2880. That leaves
// a 105-twip gap after each. With a wide unit, column 1 ends at 3600 + 2880 + 495 = 6975, before
// column 2 at 7080.
constexpr int kColumnLeft[] = {120, 3600, 7080};
constexpr int kFirstRowTop = 480, kRowStep = 240;

// Places a control given in twips relative to the tab control onto one of its pages.
struct PagePlacer {
    // The page origin in pixels, as TabControl::PageOrigin gives it; subtracting it turns
    // tab-control coordinates into page coordinates.
    QPoint origin;
    void operator()(QWidget* w, int left, int top, int width, int height) const {
        w->setGeometry(TwipRect(left, top, width, height).translated(-origin));
    }
};

// Why two WOD boxes are grey. The layout they come from greys them and records no reason;
// their decoding is the same as their neighbours', so the tip says that, and where they come from.
QString GreyedValueTip(int i) {
    // Only indexes 32 and 58 reach this (see BuildParameterCells). Any index other than 32 gets
    // the Solar Temp text.
    const QString why = QStringLiteral(
        "Shown in grey: read this value with care.\n");
    if (i == 32)
        return why + QStringLiteral(
                         "WOD Solar Curr comes from frame bytes 26-27 as a signed "
                         "count with no scale and no unit (the beacon's Solar Curr "
                         "is in mA).");
    return why + QStringLiteral(
                     "Solar Temp -Z comes from frame bytes 78-79, signed, divided by "
                     "10, in \u00B0C, as the other panel temperatures.");
}

// Works on a copy of the widget's palette, so roles other than Base (the box background) and Text
// keep their values.
void SetColours(QWidget* w, const QColor& base, const QColor& text) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Text, text);
    w->setPalette(p);
}

// A borderless read-only line on the form's background, as the status and position boxes are.
QLineEdit* StatusBox(QLineEdit* box, const char* name, const QColor& text) {
    // StatusBox returns the pointer it was given, so callers can create and configure the box in
    // one expression.
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFrame(false);
    box->setFocusPolicy(Qt::NoFocus);
    SetColours(box, kFormBackground, text);
    return box;
}

void BuildParameterCells(Form1Controls& c, QWidget* page, const PagePlacer& place,
                         std::span<const Row> rows) {
    for (size_t r = 0; r < rows.size(); ++r) {
        // Rows are 240 twips apart from 480, e.g. beacon row 7 (parameters 18 and 22) starts at
        // 480 + 7 * 240 = 2160.
        const int top = kFirstRowTop + static_cast<int>(r) * kRowStep;
        for (size_t col = 0; col < 3; ++col) {
            const int i = rows[r][col];
            // A -1 entry skips the whole cell: no option, value box or unit label is made, and
            // nothing is stored in the arrays.
            if (i < 0) continue;
            const int left = kColumnLeft[col];
            const auto n = QString::number(i);

            auto* option = new QRadioButton(QStringLiteral("Option1"), page);
            option->setObjectName("Option1_" + n);
            place(option, left, top, 1935, 255);
            // The button id is the parameter index, not the position on the page. So the group's
            // checked id names the parameter directly, whichever tab it is on.
            c.Option1Group->addButton(option, i);
            c.Option1[i] = option;

            auto* value = new QLineEdit(page);
            value->setObjectName("Text1_" + n);
            value->setReadOnly(true);
            place(value, left + 2040, top, 735, 285);
            if (i == 32 || i == 58) {
                SetColours(value, kPlainValue, kGreyedValue);
                value->setToolTip(GreyedValueTip(i));
            }
            c.Text1[i] = value;

            // Longer units get the wider label.
            const bool wide = ParameterCatalogue[i].unit.size() > 3;
            auto* unit = new QLabel(page);
            unit->setObjectName("Label2_" + n);
            place(unit, left + 2880, top, wide ? 495 : 375, 255);
            c.Label2[i] = unit;
        }
    }
}

void BuildTabs(Form1Controls& c) {
    auto* tabs = new TabControl(c.client);
    tabs->setObjectName("SSTab1");
    tabs->setAccessibleName(QStringLiteral("tabs"));
    tabs->setGeometry(TwipRect(120, 120, 10575, 3975));
    // Pages are made without a parent; addTab makes the tab control their parent.
    QWidget* pages[4];
    const char* captions[] = {"Beacon", "WOD Telemetry", "image", "debug"};
    for (int t = 0; t < 4; ++t) {
        pages[t] = new QWidget;
        pages[t]->setObjectName(QStringLiteral("SSTab1_page%1").arg(t));
        pages[t]->setAutoFillBackground(true);  // the form's grey, not the style's lighter pane
        tabs->addTab(pages[t], captions[t]);
    }
    // The window opens on the WOD Telemetry page, not the first tab.
    tabs->setCurrentIndex(kWodTab);
    c.SSTab1 = tabs;
    // One origin is taken here and used for all four pages, since they share the tab control's
    // content area.
    const PagePlacer place{tabs->PageOrigin()};

    // Parented to the client area, one exclusive group over both parameter pages: checking a
    // parameter on one tab clears any checked on the other.
    c.Option1Group = new QButtonGroup(c.client);
    c.Option1Group->setExclusive(true);
    BuildParameterCells(c, pages[0], place, kBeaconRows);
    BuildParameterCells(c, pages[1], place, kWodRows);

    // Image1 and Text5 take the same rectangle, on the image and debug pages respectively.
    c.Image1 = new QLabel(pages[2]);
    c.Image1->setObjectName("Image1");
    c.Image1->setFrameStyle(QFrame::Box | QFrame::Plain);
    c.Image1->setAlignment(Qt::AlignCenter);
    c.Image1->setAccessibleName(QStringLiteral("img file picture"));
    place(c.Image1, 120, 480, 8655, 3375);
    c.List2 = new QListWidget(pages[2]);
    c.List2->setObjectName("List2");
    c.List2->setAccessibleName(QStringLiteral("img files"));
    // List2 ends at 480 + 2595 = 3075, leaving room for Label4 at 3480; List5 on the debug page
    // takes the full 3375 height instead.
    place(c.List2, 8880, 480, 1575, 2595);
    c.Label4 = new QLabel(QStringLiteral("Label4"), pages[2]);
    c.Label4->setObjectName("Label4");
    place(c.Label4, 8880, 3480, 1575, 255);

    c.Text5 = new QTableView(pages[3]);
    c.Text5->setObjectName("Text5");
    c.Text5->setAccessibleName(QStringLiteral("frame log"));
    c.Text5->setFont(MonoFont(8));
    // One column, no headers, no grid: it reads as the text box it replaces. Rows are all one
    // line high, so a million of them scroll as fast as a hundred.
    c.Text5->horizontalHeader()->hide();
    c.Text5->verticalHeader()->hide();
    c.Text5->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    c.Text5->verticalHeader()->setMinimumSectionSize(1);  // the style's header minimum is taller
    // With Fixed resize mode, every row takes this one height, the monospace font's line height,
    // and rows are never sized from their contents.
    c.Text5->verticalHeader()->setDefaultSectionSize(QFontMetrics(c.Text5->font()).height());
    c.Text5->setShowGrid(false);
    c.Text5->setWordWrap(false);
    c.Text5->setTextElideMode(Qt::ElideNone);
    c.Text5->setSelectionBehavior(QAbstractItemView::SelectRows);
    c.Text5->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    c.Text5->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    c.Text5->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    c.Text5->viewport()->setAcceptDrops(false);  // files dropped here load like anywhere else
    place(c.Text5, 120, 480, 8655, 3375);
    c.List5 = new QListWidget(pages[3]);
    c.List5->setObjectName("List5");
    c.List5->setAccessibleName(QStringLiteral("load summaries"));
    place(c.List5, 8880, 480, 1575, 3375);
}

void BuildChartFrame(Form1Controls& c) {
    c.Frame1 = new QGroupBox(c.client);
    c.Frame1->setObjectName("Frame1");
    c.Frame1->setFont(SansFont(9, true));
    c.Frame1->setGeometry(TwipRect(120, 4560, 10575, 4695));

    c.MSChart1 = new QWidget(c.Frame1);
    c.MSChart1->setObjectName("MSChart1");
    c.MSChart1->setToolTip(QStringLiteral("graphical value"));
    c.MSChart1->setAccessibleName(QStringLiteral("chart"));
    c.MSChart1->setFont(SansFont(8));
    // Placed in Frame1's coordinates; its right edge is 120 + 10335 = 10455 and its bottom 240 +
    // 4335 = 4575.
    c.MSChart1->setGeometry(TwipRect(120, 240, 10335, 4335));
    c.MSChart1->setAutoFillBackground(true);

    c.Check1 = new QCheckBox(QStringLiteral("B"), c.Frame1);
    c.Check1->setObjectName("Check1");
    c.Check1->setFont(SansFont(8));
    c.Check1->setChecked(true);
    c.Check1->setAccessibleDescription(QStringLiteral("bars when ticked, a line when not"));
    c.Check1->setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));  // "B" fits in 25 px
    // 10080 + 375 = 10455 and 4320 + 255 = 4575: the box's bottom-right corner meets the chart's
    // exactly.
    c.Check1->setGeometry(TwipRect(10080, 4320, 375, 255));
    c.Check1->raise();  // it overlaps the chart's corner
}

void BuildClientArea(Form1Controls& c) {
    BuildTabs(c);

    c.Label5 = new QLabel(c.client);
    c.Label5->setObjectName("Label5");
    c.Label5->setFont(SansFont(8, true));
    c.Label5->setGeometry(TwipRect(240, 4200, 7335, 255));
    c.Label3 = new QLabel(c.client);
    c.Label3->setObjectName("Label3");
    c.Label3->setFont(SansFont(8, true));
    c.Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    c.Label3->setGeometry(TwipRect(7800, 4200, 2895, 255));

    BuildChartFrame(c);

    c.Command1 = new QPushButton(QStringLiteral("S"), c.client);
    c.Command1->setObjectName("Command1");
    c.Command1->setAccessibleDescription(QStringLiteral("save a screenshot"));
    // The bottom row fills the tab control's width: Command1 120–615, Text4 720–8295, Text2
    // 8400–9375, HScroll1 9480–10695 (= 120 + 10575).
    c.Command1->setGeometry(TwipRect(120, 9360, 495, 315));
    c.Text4 = StatusBox(new StatusLine(c.client), "Text4", kStatusText);
    c.Text4->setGeometry(TwipRect(720, 9360, 7575, 285));
    c.Text4->setAccessibleName(QStringLiteral("status"));
    c.Text2 = StatusBox(new QLineEdit(c.client), "Text2",
                        c.client->palette().color(QPalette::WindowText));
    c.Text2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    c.Text2->setGeometry(TwipRect(8400, 9360, 975, 285));
    c.Text2->setAccessibleName(QStringLiteral("record counter"));

    c.HScroll1 = new QScrollBar(Qt::Horizontal, c.client);
    c.HScroll1->setObjectName("HScroll1");
    c.HScroll1->setAccessibleName(QStringLiteral("record"));
    c.HScroll1->setGeometry(TwipRect(9480, 9360, 1215, 375));
    // Before any load the bar has one position, 1, so it cannot move.
    c.HScroll1->setRange(1, 1);
    c.HScroll1->setValue(1);
    c.HScroll1->setSingleStep(1);
    c.HScroll1->setPageStep(1);      // a track click moves one record, as an arrow does
    c.HScroll1->setTracking(false);  // no record is shown while the thumb is dragged
}

// A caption with its mnemonic marked by "&", and the shortcut the menu shows beside it.
QAction* MenuItem(QMenu* menu, const char* caption, const char* name,
                  const QKeySequence& keys = QKeySequence()) {
    // Captions are read as Latin-1, so a caption with characters outside it, such as the "…" at
    // the Connect item, is added with fromUtf8 or a QStringLiteral instead.
    QAction* action = menu->addAction(QString::fromLatin1(caption));
    action->setObjectName(name);
    // The default empty sequence leaves the action without a shortcut.
    action->setShortcut(keys);
    return action;
}

// With Shift, the out-of-limits commands look at every parameter instead of the selected one.
void BuildLimitsMenu(QMenuBar& bar, Form1Controls& c) {
    QMenu* limits = bar.addMenu(QStringLiteral("&Limits"));
    limits->setObjectName("MnuLimitsMenu");
    c.MnuNextOutOfLimits = MenuItem(limits, "&Next Out of Limits", "MnuNextOutOfLimits");
    // Replaces the single shortcut MenuItem set. F8 and Shift+F8 both trigger the action, and the
    // handler in form1_limits.cpp reads the Shift modifier at trigger time to tell them apart.
    c.MnuNextOutOfLimits->setShortcuts(
        {QKeySequence(Qt::Key_F8), QKeySequence(Qt::SHIFT | Qt::Key_F8)});
    c.MnuPreviousOutOfLimits =
        MenuItem(limits, "&Previous Out of Limits", "MnuPreviousOutOfLimits");
    c.MnuPreviousOutOfLimits->setShortcuts(
        {QKeySequence(Qt::Key_F7), QKeySequence(Qt::SHIFT | Qt::Key_F7)});
    for (QAction* a : {c.MnuNextOutOfLimits, c.MnuPreviousOutOfLimits})
        a->setStatusTip(QStringLiteral("With Shift: where any parameter is amber or red"));
    limits->addSeparator();
    c.MnuLimits = limits->addAction(QStringLiteral("&Limits\u2026"));
    c.MnuLimits->setObjectName("MnuLimits");
}

void BuildMenus(QMainWindow& window, Form1Controls& c) {
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName("MnuFile");
    c.MnuOpenKissFile =
        MenuItem(file, "Open &Kiss File", "MnuOpenKissFile", QKeySequence(Qt::CTRL | Qt::Key_O));
    c.MenuFileOpen = MenuItem(file, "Open &Textfile (gr-satellites)", "MenuFileOpen",
                              QKeySequence(Qt::CTRL | Qt::Key_T));
    c.MnuOpenCSV = MenuItem(file, "Open &SatNOGS CSV", "MnuOpenCSV",
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    c.MnuConnectKiss = file->addAction(QString::fromUtf8("&Connect to KISS Server…"));
    c.MnuConnectKiss->setObjectName("MnuConnectKiss");
    c.MnuDisconnect = MenuItem(file, "&Disconnect", "MnuDisconnect");
    // The item starts disabled; nothing in this file enables it.
    c.MnuDisconnect->setEnabled(false);
    c.MenuFileExit = MenuItem(file, "E&xit", "MenuFileExit", QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* tlm = bar->addMenu(QStringLiteral("&TLM File"));
    tlm->setObjectName("MnuSettings");
    c.WriteCSVFile =
        MenuItem(tlm, "Write &CSV File", "WriteCSVFile", QKeySequence(Qt::CTRL | Qt::Key_E));
    c.WriteTLMFile =
        MenuItem(tlm, "Write T&LM File", "WriteTLMFile", QKeySequence(Qt::CTRL | Qt::Key_R));

    BuildLimitsMenu(*bar, c);

    // The Info menu has no items: its title is the command.
    c.MnuInfo = bar->addAction(QStringLiteral("&Info"));
    c.MnuInfo->setObjectName("MnuInfo");
    c.MnuInfo->setShortcut(QKeySequence(Qt::Key_F1));
    c.MnuInfo->setToolTip(QStringLiteral("Info (F1)"));

    // A menu is announced by its own name, which Qt does not take from its title.
    for (QMenu* menu : {file, tlm, bar->findChild<QMenu*>(QStringLiteral("MnuLimitsMenu"))})
        menu->setAccessibleName(QString(menu->title()).remove('&'));
}

}  // namespace

QPoint TabControl::PageOrigin() const {
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    // The origin is asked of the current style, so it follows the tab row's height under whatever
    // style is in use.
    return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this).topLeft();
}

Form1Controls BuildForm1(QMainWindow& window) {
    Form1Controls c;
    // Every control hangs off this client widget or the menu bar, so Qt's parent chain owns them.
    // The returned struct only holds raw pointers to them.
    c.client = new QWidget(&window);
    c.client->setObjectName("Form1_client");
    c.client->resize(Px(kClientWidth), Px(kClientHeight));  // and its smallest: see WindowGrowth
    c.client->setAutoFillBackground(true);
    window.setCentralWidget(c.client);
    // The client area is laid out before the menus, and the menu bar is created on first use by
    // menuBar().
    BuildClientArea(c);
    BuildMenus(window, c);
    return c;
}

}  // namespace nimbra::ui
