// The window's archive: the File menu's items, loads kept in the archive, merged duplicates,
// and "Open Archive…" loading a range as any other load. The archive lives under the test's
// own XDG_DATA_HOME (set by main.cpp).
#include <QFileInfo>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <future>

#include "archive/archive.h"
#include "ui/window/archive_menu.h"
#include "ui/window_test_support.h"

namespace nimbra::ui::test {
namespace {

// The beacon frames in the window's archive, read as another program would (-1: unreadable).
std::int64_t ArchivedBeacons() {
    std::string error;
    auto archive = Archive::Open(ArchiveMenu::ArchivePath(), error);
    const auto info = archive ? archive->Info() : std::nullopt;
    return info ? info->framesByKind[0] : -1;
}

class ArchiveMenuTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        QSettings().clear();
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
        keep->setChecked(false);
        WindowUnderTest again;
        QVERIFY(!again.Find<QAction>("MnuKeepFrames")->isChecked());
        QSettings().setValue(QString::fromLatin1(kKeepFramesKey), true);
    }

    void loadsAreKeptAndComeBackAsOneTimeline() {
        WindowUnderTest t;
        const QString a = t.Write("station-a.kss", BeaconKiss(10));
        const QString b = t.Write("station-b.kss", BeaconKiss(10));  // the same receptions
        t.window->LoadPaths({a, b});
        QCOMPARE(t.window->State().Count(Group::Beacon), 20);  // an ordinary load keeps copies
        QCOMPARE(t.window->Archive()->Provenance(),
                 QStringLiteral("Beacon: time from KISS time frame; station-a.kss: 1 copy"));
        t.Find<QScrollBar>("HScroll1")->setValue(11);
        QCOMPARE(t.Find<QScrollBar>("HScroll1")->toolTip(),
                 QStringLiteral("Beacon: time from KISS time frame; station-b.kss: 1 copy"));

        t.window->Archive()->WaitForArchive();  // the frames go on into the archive after the load
        std::string error;
        auto archive = Archive::Open(ArchiveMenu::ArchivePath(), error);
        QVERIFY2(archive, error.c_str());
        const auto info = archive->Info();
        QCOMPARE(info->framesByKind[0], 10);
        QCOMPARE(static_cast<int>(info->sources.size()), 2);
        archive.reset();

        QStringList offered;
        t.window->Archive()->chooseRange = [&](const QStringList& sources) {
            offered = sources;
            return std::optional<ArchiveRange>(ArchiveRange{});
        };
        t.Trigger("MnuOpenArchive");
        QCOMPARE(offered, QStringList({a, b}));
        QCOMPARE(t.window->State().Count(Group::Beacon), 10);
        QCOMPARE(t.window->CurrentFile(), t.Path("nimbra_archive_20240101_20240101"));
        QVERIFY(t.window->windowTitle().endsWith("nimbra_archive_20240101_20240101"));
        const QString provenance = QStringLiteral(
            "Beacon: time from KISS time frame; station-a.kss, station-b.kss: 2 copies");
        QCOMPARE(t.window->Archive()->Provenance(), provenance);
        QCOMPARE(t.Find<QScrollBar>("HScroll1")->toolTip(), provenance);

        t.window->Archive()->chooseRange = [](const QStringList&) {
            return std::optional<ArchiveRange>();  // Cancel
        };
        t.Trigger("MnuOpenArchive");
        QCOMPARE(t.window->State().Count(Group::Beacon), 10);

        // A range without frames says so instead of leaving the window blank.
        struct Empty {
            std::optional<std::int64_t> from, to;
            std::vector<std::string> sources;
            const char* status;
        };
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
            t.window->Archive()->chooseRange = [&e](const QStringList&) {
                return std::optional<ArchiveRange>(ArchiveRange{e.from, e.to, e.sources});
            };
            t.Trigger("MnuOpenArchive");
            QCOMPARE(t.window->State().Count(Group::Beacon), 0);
            QCOMPARE(t.Text4(), QString::fromLatin1(e.status));
        }
    }

    void theLoadIsShownBeforeTheArchiveHasItAndLeavingCommitsIt() {
        auto t = std::make_unique<WindowUnderTest>();
        std::promise<void> release;
        t->window->Archive()->beforeArchiveCommit = [held = release.get_future().share()] {
            held.wait();  // the load's last frames wait here until the test has looked
        };
        const QString pass = t->Write("pass.kss", BeaconKiss(12));
        t->window->LoadPaths({pass});
        QCOMPARE(t->window->State().Count(Group::Beacon), 12);
        QCOMPARE(t->Text4(), pass);
        QVERIFY(t->window->Archive()->ArchiveBusy());

        release.set_value();
        t->Trigger("MenuFileExit");
        QCOMPARE(t->ends, 1);
        t.reset();  // the program ends

        QCOMPARE(ArchivedBeacons(), 12);
    }

    void theStatusLineSaysWhatTheArchiveKept() {
        WindowUnderTest t;
        const QString a = t.Write("a.kss", BeaconKiss(10));
        const QString b = t.Write("b.kss", BeaconKiss(15));
        t.window->LoadPaths({a});
        QTRY_COMPARE(t.Text4(), a + "; New frames: 10, Known frames: 0");
        t.window->LoadPaths({b});
        t.window->LoadPaths({a});  // waits for the load of b first
        QTRY_COMPARE(t.Text4(), a + "; New frames: 0, Known frames: 10");
        QVERIFY(!t.window->Archive()->ArchiveBusy());
        QCOMPARE(ArchivedBeacons(), 15);
    }

    void mergingKeepsOneCopyAndCountsDuplicates() {
        WindowUnderTest t;
        t.Find<QAction>("MnuKeepFrames")->setChecked(false);
        t.Find<QAction>("MnuMergeDuplicates")->setChecked(true);
        t.window->LoadPaths({t.Write("a.kss", BeaconKiss(10)), t.Write("b.kss", BeaconKiss(12))});
        QCOMPARE(t.window->State().Count(Group::Beacon), 12);
        QVERIFY(Lines(t.Find<QListWidget>("List5")).contains(QStringLiteral("Duplicates: 10")));
        QVERIFY(!std::filesystem::exists(ArchiveMenu::ArchivePath()));
        // The first reception was heard by both stations, the last by b only.
        QCOMPARE(t.window->Archive()->Provenance(),
                 QStringLiteral("Beacon: time from KISS time frame; a.kss, b.kss: 2 copies"));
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
            QFile bad(FromPath(ArchiveMenu::ArchivePath()));
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write("some notes, not a database\n");
        }
        t.window->LoadPaths({t.Write("a.kss", BeaconKiss(5))});
        t.window->LoadPaths({t.Write("b.kss", BeaconKiss(5))});
        QCOMPARE(t.window->State().Count(Group::Beacon), 5);
        QCOMPARE(t.messages.size(), 1);
        QVERIFY(t.messages.front().contains("not an SQLite database"));
        QVERIFY(t.Text4().contains("not an SQLite database"));
        std::filesystem::remove(ArchiveMenu::ArchivePath());
    }
};

}  // namespace

std::unique_ptr<QObject> MakeArchiveMenuTest() {
    return std::make_unique<ArchiveMenuTest>();
}

}  // namespace nimbra::ui::test

#include "archive_menu_test.moc"
