// The window's sharing: the File menu's items, an outbox left by an earlier run sent by itself
// when the window starts, the status line's counts per target, a target turned off in the
// sharing dialog, and "Export Frames…". The archive lives under the test's own XDG_DATA_HOME.
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <atomic>
#include <filesystem>

#include "archive/archive.h"
#include "share/http_test_server.h"
#include "share/outbox.h"
#include "ui/window/archive_menu.h"
#include "ui/window/share_menu.h"
#include "ui/window_test_support.h"

namespace nimbra::ui::test {
namespace {

using nimbra::test::HttpAnswer;
using nimbra::test::HttpRequest;
using nimbra::test::HttpTestServer;

// Queues `n` frames for `url` in the window's archive, as an earlier run would have left them.
void LeaveInOutbox(const std::string& url, int n) {
    std::string error;
    auto outbox = share::Outbox::Open(ArchiveMenu::ArchivePath(), error);
    QVERIFY2(outbox, error.c_str());
    std::vector<share::OutboxFrame> frames;
    for (int i = 0; i < n; ++i)
        frames.push_back(
            {"DL1ABC-JN49fr", 99999, "frame " + std::to_string(i), 1'797'109'445'000 + i});
    outbox->Queue({outbox->Target(url)}, frames);
}

class ShareMenuTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        QSettings().clear();
        for (const char* end : {"", "-wal", "-shm"})
            std::filesystem::remove(ArchiveMenu::ArchivePath() + end);
    }

    void theOutboxResumesByItselfAndTheStatusLineCountsPerTarget() {
        std::atomic<int> received{0};
        HttpTestServer server([&](const HttpRequest&) {
            ++received;
            return HttpAnswer{201, "", {}, HttpAnswer::Act::Answer};
        });
        LeaveInOutbox(server.Url(), 5);
        WindowUnderTest t;
        QCOMPARE(t.Find<QAction>("MnuFetchSatnogs")->text(),
                 QString::fromUtf8("Fetch from SatNOGS DB…"));
        QTRY_COMPARE_WITH_TIMEOUT(received.load(), 5, 20000);
        const QString status =
            QString::fromStdString(server.Url()) + ": shared 5, waiting 0, rejected 0";
        QTRY_COMPARE_WITH_TIMEOUT(t.Find<QLineEdit>("Text4")->text(), status, 20000);
    }

    void aTargetTurnedOffIsNotSentToAndExportWritesTheArchive() {
        HttpTestServer server([&](const HttpRequest&) {
            return HttpAnswer{201, "", {}, HttpAnswer::Act::Answer};
        });
        LeaveInOutbox(server.Url(), 2);
        WindowUnderTest t;
        ShareMenu& share = *t.window->Sharing();
        ShareSettings offered;
        share.chooseSharing = [&](const ShareSettings& s) {
            offered = s;
            ShareSettings off = s;
            off.station = "DL1ABC-JN49fr";
            off.norad = "99999";
            off.targets.at(0).enabled = false;
            return std::optional<ShareSettings>(off);
        };
        t.Trigger("MnuShareFrames");
        QCOMPARE(static_cast<int>(offered.targets.size()), 1);
        QCOMPARE(share.StatusText(), QString());
        QCOMPARE(QSettings().value(kShareStationKey).toString(), QStringLiteral("DL1ABC-JN49fr"));

        t.window->LoadPaths({t.Write("pass.kss", BeaconKiss(4))});
        t.window->Archive()->WaitForArchive();
        share.chooseExportFile = [&] { return std::optional<QString>(t.Path("out.kss")); };
        t.Trigger("MnuExportFrames");
        QCOMPARE(t.Find<QLineEdit>("Text4")->text(),
                 t.Path("out.kss") + " has been written: 4 frames");
    }
};

}  // namespace

std::unique_ptr<QObject> MakeShareMenuTest() {
    return std::make_unique<ShareMenuTest>();
}

}  // namespace nimbra::ui::test

#include "share_menu_test.moc"
