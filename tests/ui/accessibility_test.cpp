// The window as a screen reader drives it: every control has a name, each action offered over
// the accessibility interfaces does what a click does, and the states worth announcing stand in
// widgets a screen reader can read.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTcpServer>
#include <QTest>
#include <functional>

#include "ui/chart/chart_view.h"
#include "ui/window/archive_dialog.h"
#include "ui/window/archive_menu.h"
#include "ui/window/chunk_map.h"
#include "ui/window/connect_dialog.h"
#include "ui/window/info_window.h"
#include "ui/window/limits_dialog.h"
#include "ui/window/live_view.h"
#include "ui/window/pictures_view.h"
#include "ui/window_test_support.h"

namespace nimbra::ui::test {
namespace {

// A null object gives a null interface instead of a query, so a widget that cannot be found fails
// later as an ordinary null check.
QAccessibleInterface* Accessible(QObject* object) {
    return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
}

// Tabs, list lines and menu items are children of their control, with no object of their own.
QAccessibleInterface* ChildNamed(QAccessibleInterface* parent, const QString& name) {
    // Returns the first child whose accessible Name equals `name` exactly. A null parent or no
    // match gives nullptr.
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (QAccessibleInterface* child = parent->child(i);
            child && child->text(QAccessible::Name) == name)
            return child;
    return nullptr;
}

// A window with pass.kss loaded: parameter 5 ("EPS Temp 1", amber from 20 °C) chosen, record 1
// of 6 beacons and 3 WOD records; the seams the menus reach count what they are asked.
struct LoadedWindow : WindowUnderTest {
    // The seams are replaced after the load, so no dialog ever opens. Each seam records its name
    // in `asked` and returns an empty optional, which cancels what the user asked for.
    LoadedWindow() : WindowUnderTest({}, "5;;;20;200\n") {
        window->show();
        // The fixture is copied under the name pass.kss, so the status line and every file written
        // from it are named after "pass".
        window->LoadPaths({Copy(QStringLiteral("kiss_ts.kss"), QStringLiteral("pass.kss"))});
        window->seams.chooseServer = [this](const LiveServerChoice&) {
            asked << QStringLiteral("server");
            return std::optional<LiveServerChoice>();
        };
        window->seams.editLimits = [this](const LimitSet&) {
            asked << QStringLiteral("limits");
            return std::optional<LimitSet>();
        };
        window->Archive()->chooseRange = [this](const QStringList&) {
            asked << QStringLiteral("range");
            return std::optional<ArchiveRange>();
        };
    }
    QWidget* Widget(const char* name) const { return Find<QWidget>(QString::fromLatin1(name)); }
    QMenu* Menu(const char* name) const { return Find<QMenu>(QString::fromLatin1(name)); }
    QTabBar* Tabs() const { return Find<QTabWidget>(QStringLiteral("SSTab1"))->tabBar(); }
    // Keeps the text after the last '/', which turns a path into a file name. For example, the
    // status after S becomes "pass.png converted and saved".
    QString StatusFile() const { return Text4().section('/', -1); }
    // A linear search of every parameter button by its caption. Gives nullptr when no caption
    // matches.
    QRadioButton* Option(const QString& caption) const {
        for (int i = 0; i < kParameterCount; ++i)
            if (window->Option1(i)->text() == caption) return window->Option1(i);
        return nullptr;
    }

    QStringList asked;
    QString copied;  // by "Copy missing"
};

// A click of the mouse on a menu's item, the menu opened as the user opens it.
void ClickMenuItem(QMenu* menu, const char* item) {
    // The action is first looked up as a child object of the menu, then among its actions, because
    // an action added to a menu need not be owned by it. The menu is popped up first so that
    // actionGeometry gives the item's place on screen.
    QAction* action = menu->findChild<QAction*>(QString::fromLatin1(item));
    if (!action)
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(item)) action = a;
    menu->popup(QPoint(0, 0));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

// Matches a menu item by its QAction's objectName, not by its visible name, and gives nullptr if
// the menu or the item is missing.
QAccessibleInterface* MenuItem(const LoadedWindow& t, const char* menu, const char* item) {
    QAccessibleInterface* m = Accessible(t.Menu(menu));
    for (int i = 0; m && i < m->childCount(); ++i)
        if (m->child(i)->object() && m->child(i)->object()->objectName() == QLatin1String(item))
            return m->child(i);
    return nullptr;
}

// The right arrow of the record scroll bar.
QPoint AddLine(QScrollBar* bar) {
    // The slider option is filled from the bar's current state by hand so that the style reports
    // the add-line arrow where the bar paints it. A click at its centre steps the value by
    // singleStep.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    return bar->style()
        ->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, bar)
        .center();
}

// An img file that decodes, listed as the window lists the files it writes.
QListWidgetItem* ListJpeg(const LoadedWindow& t) {
    // Saves a 32 × 24 JPEG into the test folder, adds its full path as a new last line of List2,
    // and returns that line.
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = t.Path(QStringLiteral("shown.jpg"));
    image.save(path, "JPG");
    auto* list = t.Find<QListWidget>(QStringLiteral("List2"));
    list->addItem(path);
    return list->item(list->count() - 1);
}

// Not an action name: it tells eachActionDoesWhatAClickDoes to go through the value interface
// instead of doAction.
const QString kSetValue = QStringLiteral("value + 1");  // through the value interface

// One control: how a screen reader finds it, the action it performs, what the mouse does
// instead, and the effect both must have.
struct Control {
    // Shown in failure messages, with " (mouse)" or " (action)" added.
    const char* what;
    // Runs in the fresh window before either route.
    std::function<void(LoadedWindow&)> prepare;
    // The accessible route's target. It must exist and have a non-empty Name.
    std::function<QAccessibleInterface*(LoadedWindow&)> find;
    // The action name to perform, or kSetValue.
    QString action;
    // The mouse route.
    std::function<void(LoadedWindow&)> click;
    // Reads the outcome as text, which is polled until it equals `expected`.
    std::function<QString(LoadedWindow&)> effect;
    QString expected;
};

// Builds the table of controls. The helpers cover the common shapes: byName looks up a widget's
// interface by object name, clickOn clicks that widget, and `status` reads the status file name,
// which is also menuItem's default effect.
std::vector<Control> Controls() {
    const QString press = QAccessibleActionInterface::pressAction();
    const QString toggle = QAccessibleActionInterface::toggleAction();
    const QString showMenu = QAccessibleActionInterface::showMenuAction();
    auto none = [](LoadedWindow&) {};
    auto byName = [](const char* name) {
        return [name](LoadedWindow& t) { return Accessible(t.Widget(name)); };
    };
    auto clickOn = [](const char* name) {
        return [name](LoadedWindow& t) { QTest::mouseClick(t.Widget(name), Qt::LeftButton); };
    };
    auto status = [](LoadedWindow& t) { return t.StatusFile(); };
    // A second picture, received after the load's and so listed first: chunks 0 and 2, shown.
    auto withPictureMissingChunk1 = [](LoadedWindow& t) {
        // Selects tab 2 before adding chunks, so the pictures view is the one shown.
        t.Tabs()->setCurrentIndex(2);
        PictureAssembler& pictures = t.window->State().Pictures;
        pictures.AddChunk(0, std::string(128, '\x11'), "2020-09-14 10:00:00");
        pictures.AddChunk(2, std::string(128, '\x22'), "2020-09-14 10:00:02");
        t.window->ImagePictures().Refresh();
        t.window->ImagePictures().Select(0);
        // Sends "Copy missing" text to t.copied instead of the clipboard. This is safe because t
        // outlives the window.
        t.window->ImagePictures().copyText = [&t](const QString& text) { t.copied = text; };
    };
    // One dialog asked for gives "server", "range" or "limits". A second ask would add a comma and
    // fail the comparison.
    auto asked = [](LoadedWindow& t) { return t.asked.join(','); };
    auto stepped = [](LoadedWindow& t) { return t.Text2() + ' ' + t.Text4(); };
    // Finds the tab by its accessible name but clicks it by the centre of tabRect(index), so both
    // routes must make the same index current.
    auto tab = [](int index, const char* name) {
        return Control{name,
                       [](LoadedWindow&) {},
                       [name](LoadedWindow& t) {
                           return ChildNamed(Accessible(t.Tabs()), QString::fromLatin1(name));
                       },
                       QAccessibleActionInterface::pressAction(),
                       [index](LoadedWindow& t) {
                           QTest::mouseClick(t.Tabs(), Qt::LeftButton, {},
                                             t.Tabs()->tabRect(index).center());
                       },
                       [](LoadedWindow& t) { return QString::number(t.Tabs()->currentIndex()); },
                       QString::number(index)};
    };
    // A null effect falls back to `status`.
    auto menuItem = [status](const char* menu, const char* item,
                             std::function<QString(LoadedWindow&)> effect, QString expected) {
        return Control{item,
                       [](LoadedWindow&) {},
                       [menu, item](LoadedWindow& t) { return MenuItem(t, menu, item); },
                       QAccessibleActionInterface::pressAction(),
                       [menu, item](LoadedWindow& t) { ClickMenuItem(t.Menu(menu), item); },
                       effect ? effect : status,
                       expected};
    };
    // The menu bar title is clicked where its text, with the '&' mnemonic markers removed, equals
    // `title`. The effect is "open" while the menu is visible.
    auto menuShown = [showMenu](const char* title, const char* menu) {
        return Control{
            title,
            [](LoadedWindow&) {},
            [title](LoadedWindow& t) {
                return ChildNamed(Accessible(t.window->menuBar()), QString::fromLatin1(title));
            },
            showMenu,
            [title](LoadedWindow& t) {
                QMenuBar* bar = t.window->menuBar();
                for (QAction* a : bar->actions())
                    if (a->text().remove('&') == QLatin1String(title))
                        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(a).center());
            },
            [menu](LoadedWindow& t) {
                return QString::fromLatin1(t.Menu(menu)->isVisible() ? "open" : "");
            },
            QStringLiteral("open")};
    };

    return {
        {"Battery Volt", none,
         [](LoadedWindow& t) { return Accessible(t.Option(QStringLiteral("Battery Volt"))); },
         toggle,
         [](LoadedWindow& t) {
             QTest::mouseClick(t.Option(QStringLiteral("Battery Volt")), Qt::LeftButton);
         },
         [](LoadedWindow& t) { return t.window->Frame1()->title() + ' ' + t.Text2(); },
         QStringLiteral("Battery Volt (V) #1 / 3")},
        {"B", none, byName("Check1"), toggle, clickOn("Check1"),
         [](LoadedWindow& t) {
             const auto* chart = t.window->findChild<ChartView*>(QStringLiteral("MSChart1"));
             return QString::fromLatin1(chart->Type() == ChartType::Line ? "line" : "bars");
         },
         QStringLiteral("line")},
        {"S", none, byName("Command1"), press, clickOn("Command1"),
         [](LoadedWindow& t) {
             // ", written" is added only if pass.png really exists, so a status line alone does
             // not pass.
             return t.StatusFile() +
                    (QFileInfo::exists(t.Path(QStringLiteral("pass.png"))) ? ", written" : "");
         },
         QStringLiteral("pass.png converted and saved, written")},
        {"record", none, byName("HScroll1"), kSetValue,
         [](LoadedWindow& t) {
             auto* bar = t.Find<QScrollBar>(QStringLiteral("HScroll1"));
             QTest::mouseClick(bar, Qt::LeftButton, {}, AddLine(bar));
         },
         [](LoadedWindow& t) { return t.Text2(); }, QStringLiteral("#2 / 6")},
        tab(0, "Beacon"),
        tab(2, "image"),
        tab(3, "debug"),
        tab(4, "frame"),
        {"img files", none, byName("ImageFilesToggle"), toggle, clickOn("ImageFilesToggle"),
         [](LoadedWindow& t) {
             return t.Find<QPushButton>(QStringLiteral("ImageFilesToggle"))->text() +
                    (t.Widget("List2")->isHidden() ? "" : " listed");
         },
         QStringLiteral("pictures listed")},
        {"an img file's line",
         [](LoadedWindow& t) {
             // Opens the image tab and the file list before adding the JPEG, so its line is
             // visible and can be clicked.
             t.Tabs()->setCurrentIndex(2);
             t.Find<QPushButton>(QStringLiteral("ImageFilesToggle"))->click();
             ListJpeg(t);
         },
         [](LoadedWindow& t) {
             return ChildNamed(Accessible(t.Widget("List2")), t.Path(QStringLiteral("shown.jpg")));
         },
         toggle,
         [](LoadedWindow& t) {
             auto* list = t.Find<QListWidget>(QStringLiteral("List2"));
             // Item clicks go to the viewport at the line's rectangle, because the list itself
             // does not receive them.
             const QRect line = list->visualItemRect(list->item(list->count() - 1));
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, line.center());
         },
         [](LoadedWindow& t) {
             const QPixmap shown = t.Find<QLabel>(QStringLiteral("Image1"))->pixmap();
             return QString::fromLatin1(shown.isNull() ? "" : "shown");
         },
         QStringLiteral("shown")},
        {"a picture's line", withPictureMissingChunk1,
         [](LoadedWindow& t) {
             // The load's picture is found by its date. The picture added in `prepare` is listed
             // first, so the mouse route clicks row 1.
             QAccessibleInterface* list = Accessible(t.Widget("PictureList"));
             for (int i = 0; list && i < list->childCount(); ++i)
                 if (list->child(i)->text(QAccessible::Name).startsWith("2020-09-13"))
                     return list->child(i);
             return static_cast<QAccessibleInterface*>(nullptr);
         },
         toggle,
         [](LoadedWindow& t) {
             auto* list = t.Find<QListWidget>(QStringLiteral("PictureList"));
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                               list->visualItemRect(list->item(1)).center());
         },
         [](LoadedWindow& t) {
             const auto* map = t.Find<ChunkMap>(QStringLiteral("ChunkMap"));
             // Success means the chunk map shows the 6 chunks of the load's picture, not the 2 of
             // the added one.
             return QStringLiteral("%1 chunks").arg(map->Chunks().size());
         },
         QStringLiteral("6 chunks")},
        {"Copy missing", withPictureMissingChunk1, byName("CopyMissing"), press,
         clickOn("CopyMissing"), [](LoadedWindow& t) { return t.copied; }, QStringLiteral("1")},
        {"frame shown", [](LoadedWindow& t) { t.Tabs()->setCurrentIndex(4); },
         byName("FrameSource"), showMenu,
         [](LoadedWindow& t) { QTest::mousePress(t.Widget("FrameSource"), Qt::LeftButton); },
         [](LoadedWindow& t) {
             const bool open =
                 t.Find<QComboBox>(QStringLiteral("FrameSource"))->view()->isVisible();
             return QString::fromLatin1(open ? "open" : "");
         },
         QStringLiteral("open")},
        menuShown("File", "MnuFile"),
        menuShown("TLM File", "MnuSettings"),
        menuShown("Limits", "MnuLimitsMenu"),
        menuItem(
            "MnuFile", "MnuOpenKissFile",
            [](LoadedWindow& t) { return QString::number(t.filters.size()); }, "1"),
        menuItem(
            "MnuFile", "MenuFileOpen",
            [](LoadedWindow& t) { return QString::number(t.filters.size()); }, "1"),
        menuItem(
            "MnuFile", "MnuOpenCSV",
            [](LoadedWindow& t) { return QString::number(t.filters.size()); }, "1"),
        menuItem("MnuFile", "MnuConnectKiss", asked, "server"),
        menuItem("MnuFile", "MnuOpenArchive", asked, "range"),
        menuItem(
            "MnuFile", "MnuMergeDuplicates",
            [](LoadedWindow& t) {
                return QString::fromLatin1(
                    t.Find<QAction>(QStringLiteral("MnuMergeDuplicates"))->isChecked() ? "on" : "");
            },
            "on"),
        menuItem(
            "MnuFile", "MenuFileExit", [](LoadedWindow& t) { return QString::number(t.ends); },
            "1"),
        menuItem("MnuSettings", "WriteCSVFile", status, "pass_beacon.csv has been written"),
        menuItem("MnuSettings", "WriteTLMFile", status, "pass.tlm has been written"),
        menuItem("MnuLimitsMenu", "MnuNextOutOfLimits", stepped,
                 "#3 / 6 Record 3: EPS Temp 1 92 °C is amber high (limit 20 °C)"),
        menuItem("MnuLimitsMenu", "MnuPreviousOutOfLimits", stepped,
                 "#6 / 6 Record 6: EPS Temp 1 107 °C is amber high (limit 20 °C)"),
        menuItem("MnuLimitsMenu", "MnuLimits", asked, "limits"),
        {"Info", none,
         [](LoadedWindow& t) { return ChildNamed(Accessible(t.window->menuBar()), "Info"); }, press,
         [](LoadedWindow& t) {
             QMenuBar* bar = t.window->menuBar();
             QTest::mouseClick(bar, Qt::LeftButton, {},
                               bar->actionGeometry(t.window->Controls().MnuInfo).center());
         },
         [](LoadedWindow& t) {
             return QString::fromLatin1(
                 t.window->InfoWindow() && t.window->InfoWindow()->isVisible() ? "shown" : "");
         },
         QStringLiteral("shown")},
    };
}

// Controls in `root` a screen reader would name nothing: each focusable widget or one with an
// action, each view that shows a picture, each item of a menu. Labels read their own text; the
// parts Qt builds inside its own controls (scroll areas' bars, a combo box's list, a table's
// corner button, the menu bar's overflow menu) are left out.
QStringList Unnamed(QWidget* root) {
    // Widgets that show a picture count as reached even when they take no focus, and they are not
    // skipped as static text.
    const QStringList views = {"MSChart1", "ChunkMap", "Image1", "PicturePreview"};
    QStringList unnamed;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        bool inside = false;
        // Climbs the parents up to `root`. A widget is left out if any ancestor is named qt_*, is
        // a direct child of a combo box, or is an unnamed direct child of a table view.
        for (QWidget* up = w; up && up != root; up = up->parentWidget())
            inside = inside || up->objectName().startsWith(QLatin1String("qt_")) ||
                     qobject_cast<QComboBox*>(up->parentWidget()) ||
                     (up->objectName().isEmpty() && qobject_cast<QTableView*>(up->parentWidget()));
        QAccessibleInterface* control = Accessible(w);
        if (inside || !control) continue;
        if (auto* menu = qobject_cast<QMenu*>(w); menu && w->objectName().isEmpty()) {
            continue;  // the menu bar's own menu of the items that do not fit
        } else if (menu) {
            // Every item that is not a separator must have a Name. One without is reported as
            // "<menu> item <i>".
            for (int i = 0; i < control->childCount(); ++i)
                if (QAccessibleInterface* item = control->child(i);
                    item->role() != QAccessible::Separator &&
                    item->text(QAccessible::Name).isEmpty())
                    unnamed << menu->objectName() + " item " + QString::number(i);
        }
        const QAccessibleActionInterface* actions = control->actionInterface();
        bool acts = false;
        // Offering only setFocus does not count as having an action.
        for (const QString& name : actions ? actions->actionNames() : QStringList())
            acts = acts || name != QAccessibleActionInterface::setFocusAction();
        const bool reached = w->focusPolicy() != Qt::NoFocus || acts ||
                             views.contains(w->objectName()) || qobject_cast<QMenu*>(w);
        if (!reached ||
            (control->role() == QAccessible::StaticText && !views.contains(w->objectName())))
            continue;
        // Reported as the class name and object name, so the failure message points at the widget.
        if (control->text(QAccessible::Name).isEmpty())
            unnamed << QString::fromLatin1(w->metaObject()->className()) + ' ' + w->objectName();
    }
    return unnamed;
}

class AccessibilityTest : public QObject {
    Q_OBJECT

  private slots:
    // However the button of a parameter becomes checked, the parameter is chosen once; a click
    // on the checked button chooses it again (with Shift, for its triple), the accessible toggle
    // of that button changes nothing, as the button cannot be unchecked.
    void aParameterIsChosenOncePerCheck() {
        using Act = std::function<void(QRadioButton*)>;
        // The four ways a button can become checked: the mouse, the Space key with focus, the
        // accessible toggle, and setChecked from code.
        const Act mouse = [](QRadioButton* b) { QTest::mouseClick(b, Qt::LeftButton); };
        const Act space = [](QRadioButton* b) {
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Space);
        };
        const Act action = [](QRadioButton* b) {
            Accessible(b)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        };
        const Act code = [](QRadioButton* b) { b->setChecked(true); };
        const struct {
            const char* what;
            Act act;
            bool checkedBefore;
            int choices;
        } cases[] = {
            {"mouse", mouse, false, 1},   {"mouse on the checked", mouse, true, 1},
            {"Space", space, false, 1},   {"Space on the checked", space, true, 1},
            {"action", action, false, 1}, {"action on the checked", action, true, 0},
            {"code", code, false, 1},
        };
        for (const auto& c : cases) {
            LoadedWindow t;
            QRadioButton* volt = t.Option(QStringLiteral("Battery Volt"));
            // The first check happens before the chartStep hook is installed, so it is not counted
            // as a choice.
            if (c.checkedBefore) volt->click();
            QList<int> chosen;
            t.window->chartStep = [&chosen](int index) { chosen << index; };
            c.act(volt);
            // `choices` copies of the selected index are expected. Zero copies for the accessible
            // toggle on an already checked button.
            QVERIFY2(chosen == QList<int>(c.choices, t.window->SelectedParameter()), c.what);
            QCOMPARE(t.window->Frame1()->title(), QStringLiteral("Battery Volt (V)"));
        }
    }

    // All 65 buttons, on both tabs, in turn.
    void everyParameterButtonChoosesThroughItsAction() {
        LoadedWindow t;
        for (int i = 0; i < kParameterCount; ++i) {
            QAccessibleInterface* button = Accessible(t.window->Option1(i));
            QCOMPARE(button->text(QAccessible::Name), t.window->Option1(i)->text());
            button->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            QCOMPARE(t.window->SelectedParameter(), i);
            QVERIFY(t.window->Frame1()->title().startsWith(t.window->Option1(i)->text()));
            // Choosing a parameter resets the counter to record 1 of its own group: 6 beacons for
            // indices below 23, and 3 WOD records for the rest.
            QCOMPARE(t.Text2(), i < 23 ? QStringLiteral("#1 / 6") : QStringLiteral("#1 / 3"));
        }
    }

    // The window with every tab built and filled, and each of its dialogs.
    void everyControlHasAName() {
        LoadedWindow t;
        // ShowInfo first, so that InfoWindow exists and can be checked.
        t.window->ShowInfo();
        QCOMPARE(Unnamed(t.window.get()).join(", "), QString());
        QCOMPARE(Unnamed(t.window->InfoWindow()).join(", "), QString());
        QAccessibleInterface* tabs = Accessible(t.Tabs());
        for (int i = 0; i < tabs->childCount(); ++i)
            QVERIFY(!tabs->child(i)->text(QAccessible::Name).isEmpty());
        // A value field is named after its button's caption, with the unit label in parentheses
        // added only when Label2_<i> has text.
        for (int i : {0, 5, 24, 64})
            QCOMPARE(Accessible(t.window->Controls().Text1[static_cast<size_t>(i)])
                         ->text(QAccessible::Name),
                     t.window->Option1(i)->text() +
                         (t.Find<QLabel>(QStringLiteral("Label2_%1").arg(i))->text().isEmpty()
                              ? QString()
                              : " (" + t.Find<QLabel>(QStringLiteral("Label2_%1").arg(i))->text() +
                                    ")"));

        // The dialogs are built but never run; Unnamed inspects their widgets directly.
        ConnectDialog server({QStringLiteral("127.0.0.1"), 8100, t.dir.path()}, t.window.get());
        QCOMPARE(Unnamed(&server).join(", "), QString());
        LimitsDialog limits(t.window->Limits(), t.window.get());
        QCOMPARE(Unnamed(&limits).join(", "), QString());
        ArchiveRangeDialog range({QStringLiteral("pass.kss")}, QDateTime::currentDateTimeUtc(),
                                 t.window.get());
        QCOMPARE(Unnamed(&range).join(", "), QString());
    }

    // A finished load, an out-of-limits step and a live session's state all stand in the status
    // line, which a screen reader finds by its name and reads as its value.
    void statesWorthAnnouncingAreReadable() {
        LoadedWindow t;
        QAccessibleInterface* status = Accessible(t.window->Text4());
        QCOMPARE(status->text(QAccessible::Name), QStringLiteral("status"));
        QCOMPARE(status->text(QAccessible::Value), t.Path(QStringLiteral("pass.kss")));
        QAccessibleInterface* counter = Accessible(t.Widget("Text2"));
        QCOMPARE(counter->text(QAccessible::Name), QStringLiteral("record counter"));
        QCOMPARE(counter->text(QAccessible::Value), QStringLiteral("#1 / 6"));

        // Stepping forward from record 1 stops at record 3, and the status line and the counter
        // both change.
        t.window->StepOutOfLimits(+1, false);
        QCOMPARE(status->text(QAccessible::Value),
                 QStringLiteral("Record 3: EPS Temp 1 92 °C is amber high (limit 20 °C)"));
        QCOMPARE(counter->text(QAccessible::Value), QStringLiteral("#3 / 6"));

        // Port 0 lets the system pick a free port. The settings file is moved into the test
        // folder. The connected state is polled for up to 10 s, because the connection completes
        // in the event loop.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        t.window->Live().settingsFile = t.Path(QStringLiteral("settings.ini"));
        QVERIFY(t.window->Live().Start(
            {QStringLiteral("127.0.0.1"), server.serverPort(), t.dir.path()}));
        const QString address = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
        QTRY_VERIFY_WITH_TIMEOUT(
            status->text(QAccessible::Value).startsWith("connected to " + address), 10000);
        t.window->Live().Disconnect();
        // The disconnected state is checked at once, with no polling.
        QVERIFY(status->text(QAccessible::Value).startsWith("disconnected from " + address));
    }

    // Each control of the table, once clicked and once through its accessible action, each time
    // in a window of its own: the same effect.
    void eachActionDoesWhatAClickDoes() {
        // Each control is run twice, once by mouse and once by action, each in a fresh window, so
        // neither route's effect carries over into the other.
        for (const Control& c : Controls()) {
            for (const bool byAction : {false, true}) {
                const QByteArray where = QByteArray(c.what) + (byAction ? " (action)" : " (mouse)");
                LoadedWindow t;
                c.prepare(t);
                if (byAction) {
                    QAccessibleInterface* control = c.find(t);
                    QVERIFY2(control, where);
                    QVERIFY2(!control->text(QAccessible::Name).isEmpty(), where);
                    if (c.action == kSetValue) {
                        QAccessibleValueInterface* value = control->valueInterface();
                        QVERIFY2(value, where);
                        // The value goes up by one step: record 1 becomes record 2, as with one
                        // click on the arrow.
                        value->setCurrentValue(value->currentValue().toInt() + 1);
                    } else {
                        QAccessibleActionInterface* actions = control->actionInterface();
                        // The control must offer the action under that exact name before it is
                        // performed.
                        QVERIFY2(actions && actions->actionNames().contains(c.action), where);
                        actions->doAction(c.action);
                    }
                } else {
                    c.click(t);
                }
                // A push button's action clicks it after a short press, as a key does.
                QTRY_VERIFY2_WITH_TIMEOUT(c.effect(t) == c.expected,
                                          where + ": " + c.effect(t).toUtf8(), 10000);
                // Closes the Info window the Info control opens, before this window is destroyed.
                if (QWidget* info = t.window->InfoWindow()) info->close();
            }
        }
    }
};

}  // namespace

// Returns a new test object as a QObject. The .moc include at the end supplies the Q_OBJECT code
// for this class, which is declared in a .cpp file.
std::unique_ptr<QObject> MakeAccessibilityTest() {
    return std::make_unique<AccessibilityTest>();
}

}  // namespace nimbra::ui::test

#include "accessibility_test.moc"
