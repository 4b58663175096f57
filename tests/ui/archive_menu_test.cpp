// The window's archive: the File menu's items, loads kept in the archive, merged duplicates,
// and "Open Archive…" loading a range as any other load. The archive lives under the test's
// own XDG_DATA_HOME (set by main.cpp).
#include <QCheckBox>
#include <QFileInfo>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>
#include <future>

#include "archive/archive.h"
#include "ui/chart/chart_view.h"
#include "ui/window/archive_dialog.h"
#include "ui/window/archive_menu.h"
#include "ui/window_test_support.h"

namespace nimbra::ui::test {
namespace {

// The beacon frames in the window's archive, read as another program would (-1: unreadable).
std::int64_t ArchivedBeacons() {
    // Opens a second handle on the window's archive file, separate from the window's own, and
    // reads its summary; index 0 of framesByKind holds the beacon count. A failed open or an empty
    // Info both give -1, so a test comparing against a real count fails instead of crashing.
    std::string error;
    auto archive = Archive::Open(ArchiveMenu::ArchivePath(), error);
    const auto info = archive ? archive->Info() : std::nullopt;
    return info ? info->framesByKind[0] : -1;
}

// QTest runs init before every private slot, so each slot starts from default settings and no
// archive on disk; each slot then builds its own WindowUnderTest.
class ArchiveMenuTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        QSettings().clear();
        // Besides the archive itself, the SQLite write-ahead "-wal" and shared-memory "-shm" side
        // files are removed, so no frames from an earlier slot reappear when the archive is opened
        // again.
        std::filesystem::remove(ArchiveMenu::ArchivePath());
        std::filesystem::remove(ArchiveMenu::ArchivePath() + "-wal");
        std::filesystem::remove(ArchiveMenu::ArchivePath() + "-shm");
    }

    void fileMenuHoldsTheItemsAndRemembersKeepFrames() {
        WindowUnderTest t;
        auto* keep = t.Find<QAction>("MnuKeepFrames");
        auto* merge = t.Find<QAction>("MnuMergeDuplicates");
        QVERIFY(t.Find<QAction>("MnuOpenArchive"));
        QCOMPARE(t.Find<QAction>("MnuOpenArchive")->text(), QStringLiteral("Open Archive…"));
        QVERIFY(keep->isCheckable() && keep->isChecked());
        QVERIFY(merge->isCheckable() && !merge->isChecked());
        // Unchecking is stored in QSettings, which is why a second window built afterwards starts
        // with the item unchecked.
        keep->setChecked(false);
        WindowUnderTest again;
        QVERIFY(!again.Find<QAction>("MnuKeepFrames")->isChecked());
        // Puts the keep-frames setting back on before leaving the slot.
        QSettings().setValue(QString::fromLatin1(kKeepFramesKey), true);
    }

    void loadsAreKeptAndComeBackAsOneTimeline() {
        WindowUnderTest t;
        // Both files carry the same ten receptions, so the window holds copies while the archive
        // sees duplicates.
        const QString a = t.Write("station-a.kss", BeaconKiss(10));
        const QString b = t.Write("station-b.kss", BeaconKiss(10));  // the same receptions
        t.window->LoadPaths({a, b});
        QCOMPARE(t.window->State().Count(Group::Beacon), 20);  // an ordinary load keeps copies
        QCOMPARE(t.window->Archive()->Provenance(),
                 QStringLiteral("Beacon: time from KISS time frame; station-a.kss: 1 copy"));
        // With a's ten frames first and b's ten after, value 11 lands on a frame loaded from
        // station-b, so the tooltip names b alone.
        t.Find<QScrollBar>("HScroll1")->setValue(11);
        QCOMPARE(t.Find<QScrollBar>("HScroll1")->toolTip(),
                 QStringLiteral("Beacon: time from KISS time frame; station-b.kss: 1 copy"));

        t.window->Archive()->WaitForArchive();  // the frames go on into the archive after the load
        std::string error;
        // Read from outside the window, the ten shared receptions are stored once while both files
        // are listed as sources.
        auto archive = Archive::Open(ArchiveMenu::ArchivePath(), error);
        QVERIFY2(archive, error.c_str());
        const auto info = archive->Info();
        QCOMPARE(info->framesByKind[0], 10);
        QCOMPARE(static_cast<int>(info->sources.size()), 2);
        // Closes this handle before the menu opens the archive again.
        archive.reset();

        QStringList offered;
        // chooseRange stands in for the dialog: it gets the archive's sources and returns the
        // range to load. An ArchiveRange with every field unset loads all ten archived frames.
        t.window->Archive()->chooseRange = [&](const QStringList& sources) {
            offered = sources;
            return std::optional<ArchiveRange>(ArchiveRange{});
        };
        t.Trigger("MnuOpenArchive");
        QCOMPARE(offered, QStringList({a, b}));
        QCOMPARE(t.window->State().Count(Group::Beacon), 10);
        // The window names the load after the first and last day it spans; all ten frames fall on
        // one day, so both dates match.
        QCOMPARE(t.window->CurrentFile(), t.Path("nimbra_archive_20240101_20240101"));
        QVERIFY(t.window->windowTitle().endsWith("nimbra_archive_20240101_20240101"));
        const QString provenance = QStringLiteral(
            "Beacon: time from KISS time frame; station-a.kss, station-b.kss: 2 copies");
        QCOMPARE(t.window->Archive()->Provenance(), provenance);
        QCOMPARE(t.Find<QScrollBar>("HScroll1")->toolTip(), provenance);

        t.window->Archive()->chooseRange = [](const QStringList&) {
            // An unset optional is Cancel, and the window keeps the ten frames already shown.
            return std::optional<ArchiveRange>();  // Cancel
        };
        t.Trigger("MnuOpenArchive");
        QCOMPARE(t.window->State().Count(Group::Beacon), 10);

        // A range without frames says so instead of leaving the window blank.
        struct Empty {
            // Each case pairs a range that matches nothing with the status line it must produce;
            // unset bounds are open ends.
            std::optional<std::int64_t> from, to;
            std::vector<std::string> sources;
            const char* status;
        };
        // 1893456000000 ms after the epoch is the start of 2030-01-01 UTC; adding 86399000 ms (one
        // second short of a day) gives 23:59:59 of that day.
        const std::int64_t y2030 = 1893456000000;  // 2030-01-01 00:00:00
        const Empty empties[] = {
            {y2030,
             y2030 + 86399000,
             {},
             "no frames between 2030-01-01 00:00:00 and 2030-01-01 23:59:59"},
            {y2030, std::nullopt, {}, "no frames from 2030-01-01 00:00:00 on"},
            {std::nullopt, 0, {}, "no frames up to 1970-01-01 00:00:00"},
            {std::nullopt,
             std::nullopt,
             {"elsewhere.kss"},
             "no frames in the archive from the chosen sources"},
        };
        for (const Empty& e : empties) {
            // The lambda captures e by reference; this works because Trigger runs it before the
            // loop moves on to the next case.
            t.window->Archive()->chooseRange = [&e](const QStringList&) {
                return std::optional<ArchiveRange>(ArchiveRange{e.from, e.to, e.sources});
            };
            t.Trigger("MnuOpenArchive");
            // Each empty range clears the beacons and writes its own message into the status line
            // instead of leaving it blank.
            QCOMPARE(t.window->State().Count(Group::Beacon), 0);
            QCOMPARE(t.Text4(), QString::fromLatin1(e.status));
        }
    }

    // The time axis is on for loads from the archive, and off for capture files, each until
    // the user switches it (View, "Time Axis (UTC)", or the "UTC" box beside the chart).
    void anArchiveLoadIsChartedAgainstUtcACaptureLoadByRows() {
        WindowUnderTest t;
        auto* chart = t.window->findChild<ChartView*>(QStringLiteral("MSChart1"));
        auto* item = t.Find<QAction>("MnuChartTimeAxis");
        auto* box = t.Find<QCheckBox>("CheckUtc");
        QVERIFY(t.Find<QMenu>("MnuView")->actions().contains(item));
        t.window->LoadPaths({t.Write("station-a.kss", BeaconKiss(10))});
        // A capture-file load starts with rows on the x axis, so the chart, the UTC box and the
        // menu item are all off.
        QVERIFY(!chart->TimeAxis() && !box->isChecked());
        t.window->Archive()->WaitForArchive();
        t.window->Archive()->chooseRange = [](const QStringList&) {
            return std::optional<ArchiveRange>(ArchiveRange{});
        };
        t.Trigger("MnuOpenArchive");
        QVERIFY(chart->TimeAxis() && box->isChecked() && item->isChecked());
        // Clicking the box while an archive load is shown turns the axis off, and that choice is
        // kept for later archive loads only.
        box->click();
        QVERIFY(!chart->TimeAxis());
        t.window->LoadPaths({t.Write("station-b.kss", BeaconKiss(10))});
        QVERIFY(!chart->TimeAxis());
        // The axis is off for the station-b capture, so triggering the item turns it on, and that
        // choice is kept for capture loads.
        item->trigger();  // on for capture files from now on
        t.Trigger("MnuOpenArchive");
        QVERIFY(!chart->TimeAxis());  // as last chosen for the archive
        t.window->LoadPaths({t.Write("station-c.kss", BeaconKiss(10))});
        QVERIFY(chart->TimeAxis());
        // Removes the whole "chart" group that the toggles above stored.
        QSettings().remove(QStringLiteral("chart"));  // the other tests start with the defaults
    }

    // The dialog lists the passes newest first; "last pass" selects the newest, and any
    // selection of them is what the dialog chooses.
    void theDialogListsPassesAndOffersTheLastOne() {
        Pass older, newer;
        // 1'700'000'000'000 ms is 2023-11-14 22:13:20 UTC, and 60'000 ms later gives 22:14:20, the
        // two times checked in row 1.
        older.firstMs = 1'700'000'000'000;
        older.lastMs = older.firstMs + 60'000;
        older.framesByKind[0] = 12;
        older.sources = {{"a.kss", 12, 12}, {"b.csv", 3, 3}};
        newer.firstMs = older.firstMs + 86'400'000;
        newer.lastMs = newer.firstMs + 5'000;
        ArchiveRangeDialog dialog({"a.kss", "b.csv"}, QDateTime::currentDateTimeUtc());
        // The passes are handed over newest first, so row 0 is newer and row 1 is older.
        dialog.SetPasses({newer, older});
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("passes"));
        QCOMPARE(list->topLevelItemCount(), 2);
        const QTreeWidgetItem* row = list->topLevelItem(1);
        QCOMPARE(row->text(0), QStringLiteral("2023-11-14 22:13:20"));
        QCOMPARE(row->text(1), QStringLiteral("2023-11-14 22:14:20"));
        QCOMPARE(row->text(2), QStringLiteral("12"));
        // Column 2 shows the beacon count from framesByKind[0], and column 6 joins the source
        // names with ", ".
        QCOMPARE(row->text(6), QStringLiteral("a.kss, b.csv"));
        QVERIFY(dialog.ChosenPasses().empty());
        // ChooseQuick(3) selects exactly the newest pass, giving its first and last times as one
        // pair; ChooseQuick(0) later clears every selection.
        dialog.ChooseQuick(3);
        QVERIFY(dialog.ChosenPasses() == (std::vector{std::pair(newer.firstMs, newer.lastMs)}));
        list->topLevelItem(1)->setSelected(true);
        QCOMPARE(dialog.ChosenPasses().size(), std::size_t{2});
        dialog.ChooseQuick(0);
        QVERIFY(dialog.ChosenPasses().empty());
    }

    void theLoadIsShownBeforeTheArchiveHasItAndLeavingCommitsIt() {
        // Held in a unique_ptr so the window can be destroyed partway through the slot, as it
        // would be when the program ends.
        auto t = std::make_unique<WindowUnderTest>();
        std::promise<void> release;
        // The archive work blocks on a shared future until release is set. This keeps ArchiveBusy
        // true while the test checks that the load is already shown in full.
        t->window->Archive()->beforeArchiveCommit = [held = release.get_future().share()] {
            held.wait();  // the load's last frames wait here until the test has looked
        };
        const QString pass = t->Write("pass.kss", BeaconKiss(12));
        t->window->LoadPaths({pass});
        QCOMPARE(t->window->State().Count(Group::Beacon), 12);
        QCOMPARE(t->Text4(), pass);
        QVERIFY(t->window->Archive()->ArchiveBusy());

        release.set_value();
        // Exit runs with the commit already released, and ends counts one program end.
        t->Trigger("MenuFileExit");
        QCOMPARE(t->ends, 1);
        t.reset();  // the program ends

        // After the window is destroyed, all twelve frames are in the archive.
        QCOMPARE(ArchivedBeacons(), 12);
    }

    void theStatusLineSaysWhatTheArchiveKept() {
        WindowUnderTest t;
        const QString a = t.Write("a.kss", BeaconKiss(10));
        const QString b = t.Write("b.kss", BeaconKiss(15));
        t.window->LoadPaths({a});
        // QTRY_COMPARE polls until the background archive run finishes and the status line reports
        // its counts.
        QTRY_COMPARE(t.Text4(), a + "; New frames: 10, Known frames: 0");
        t.window->LoadPaths({b});
        t.window->LoadPaths({a});  // waits for the load of b first
        // b's fifteen frames include a's ten, so reloading a adds nothing new and finds ten known
        // frames, leaving fifteen archived.
        QTRY_COMPARE(t.Text4(), a + "; New frames: 0, Known frames: 10");
        QVERIFY(!t.window->Archive()->ArchiveBusy());
        QCOMPARE(ArchivedBeacons(), 15);
    }

    void mergingKeepsOneCopyAndCountsDuplicates() {
        WindowUnderTest t;
        // With keep-frames off, no archive file is created, so the merge result is checked in the
        // window only.
        t.Find<QAction>("MnuKeepFrames")->setChecked(false);
        t.Find<QAction>("MnuMergeDuplicates")->setChecked(true);
        t.window->LoadPaths({t.Write("a.kss", BeaconKiss(10)), t.Write("b.kss", BeaconKiss(12))});
        // Merging ten shared receptions with b's twelve leaves twelve frames and counts ten
        // duplicates.
        QCOMPARE(t.window->State().Count(Group::Beacon), 12);
        QVERIFY(Lines(t.Find<QListWidget>("List5")).contains(QStringLiteral("Duplicates: 10")));
        QVERIFY(!std::filesystem::exists(ArchiveMenu::ArchivePath()));
        // The first reception was heard by both stations, the last by b only.
        QCOMPARE(t.window->Archive()->Provenance(),
                 QStringLiteral("Beacon: time from KISS time frame; a.kss, b.kss: 2 copies"));
        // Value 12 is the last frame, which only b received.
        t.Find<QScrollBar>("HScroll1")->setValue(12);
        QCOMPARE(t.Find<QScrollBar>("HScroll1")->toolTip(),
                 QStringLiteral("Beacon: time from KISS time frame; b.kss: 1 copy"));
        QSettings().setValue(QString::fromLatin1(kKeepFramesKey), true);
    }

    void anArchiveThatIsNotOneIsSaidOnceAndLoadsGoOn() {
        WindowUnderTest t;
        std::filesystem::create_directories(
            std::filesystem::path(ArchiveMenu::ArchivePath()).parent_path());
        {
            // A plain text file at the archive path, which SQLite rejects as not a database.
            QFile bad(FromPath(ArchiveMenu::ArchivePath()));
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write("some notes, not a database\n");
        }
        t.window->LoadPaths({t.Write("a.kss", BeaconKiss(5))});
        t.window->LoadPaths({t.Write("b.kss", BeaconKiss(5))});
        // The second load still shows its five beacons, but the archive error is reported only
        // once, both as a message and in the status line.
        QCOMPARE(t.window->State().Count(Group::Beacon), 5);
        QCOMPARE(t.messages.size(), 1);
        QVERIFY(t.messages.front().contains("not an SQLite database"));
        QVERIFY(t.Text4().contains("not an SQLite database"));
        std::filesystem::remove(ArchiveMenu::ArchivePath());
    }
};

}  // namespace

// Returns a new test object, which the caller runs.
std::unique_ptr<QObject> MakeArchiveMenuTest() {
    return std::make_unique<ArchiveMenuTest>();
}

}  // namespace nimbra::ui::test

#include "archive_menu_test.moc"
