// The window's live session against a KISS server of the test's own (QTcpServer on 127.0.0.1,
// port 0): the dialog, frames as they arrive, the status line, reconnection and the recording.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include "archive/archive.h"
#include "readers/capture_readers.h"
#include "ui/window/archive_menu.h"
#include "ui/window/connect_dialog.h"
#include "ui/window/live_view.h"
#include "ui/window_test_support.h"

namespace nimbra::ui::test {
namespace {

// Whether a line of the frame log starts with `text`: shown in the debug tab, or still waiting
// in the state's log for the next time the tab is brought up to date.
bool DebugTabHas(const WindowUnderTest& t, const char* text) {
    // Lines not yet moved to the tab are searched anywhere in the pending log, while table rows
    // must start with the text.
    if (t.window->State().FrameLog.find(text) != std::string::npos) return true;
    const QAbstractItemModel* model = t.Find<QTableView>("Text5")->model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString().startsWith(QLatin1String(text))) return true;
    return false;
}

// A window whose connect dialog answers with the test's server and folder.
struct LiveWindow : WindowUnderTest {
    // Port 0 lets the system pick a free port, which serverPort then gives to the answer. The seam
    // keeps each set of defaults the window offers and always answers with choice, so a test can
    // change choice before connecting.
    LiveWindow() {
        server.listen(QHostAddress::LocalHost, 0);
        window->Live().settingsFile = Path(QStringLiteral("settings.ini"));
        QDir(dir.path()).mkdir(QStringLiteral("rec"));
        choice = {QStringLiteral("127.0.0.1"), server.serverPort(), Path(QStringLiteral("rec"))};
        window->seams.chooseServer = [this](const LiveServerChoice& d) {
            defaults << d;
            return std::optional<LiveServerChoice>(choice);
        };
    }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(choice.port); }
    // The next client of the server, once it has connected.
    QTcpSocket* Client() {
        // Waits up to 2000 × 10 ms, about 20 s. qWait keeps the event loop running so the window's
        // socket can connect. The result is null if no client came.
        if (!server.hasPendingConnections() && !server.waitForNewConnection(0)) {
            for (int i = 0; i < 2000 && !server.hasPendingConnections(); ++i)
                QTest::qWait(10);
        }
        return server.nextPendingConnection();
    }
    QString Recording() const {
        // Exactly one nimbra_live_*.kss file must exist, or the result is empty and comparisons
        // with it fail.
        const QStringList found = QDir(choice.folder).entryList({"nimbra_live_*.kss"});
        return found.size() == 1 ? choice.folder + "/" + found.front() : QString();
    }
    std::int64_t Beacons() const { return window->State().Count(Group::Beacon); }

    QTcpServer server;
    LiveServerChoice choice;
    QList<LiveServerChoice> defaults;
};

class LiveViewTest : public QObject {
    Q_OBJECT

  private slots:
    // An empty result from CheckServerEntries means valid. A blank or space-only host is refused,
    // and the port must be a number from 1 to 65535.
    void theDialogRefusesAnEmptyHostOrABadPort() {
        const struct {
            const char *host, *port;
            bool ok;
        } cases[] = {{"127.0.0.1", "8100", true}, {"", "8100", false},   {"  ", "1", false},
                     {"h", "0", false},          {"h", "65536", false}, {"h", "x", false},
                     {"h", "65535", true}};
        for (const auto& c : cases)
            QCOMPARE(CheckServerEntries(c.host, c.port).isEmpty(), c.ok);

        // With an empty host, accept does not close the dialog and the problem label says why.
        // After the host is filled in, the same call accepts.
        ConnectDialog dialog({QString(), 8100, QDir::homePath()});
        dialog.accept();
        QVERIFY(dialog.result() != QDialog::Accepted);
        QCOMPARE(dialog.findChild<QLabel*>("LiveProblem")->text(),
                 QStringLiteral("Enter the host of the KISS server."));
        dialog.findChild<QLineEdit*>("LiveHost")->setText("localhost");
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Choice().host, QStringLiteral("localhost"));
        QCOMPARE(dialog.Choice().port, 8100);
    }

    void framesShowAsTheyArriveAndTheRecordingLoadsToThem() {
        LiveWindow t;
        // The earlier capture of 7 beacons sets the default folder, and connecting must reset the
        // counts to 0.
        t.window->LoadPaths({t.Write(QStringLiteral("before.kss"), BeaconKiss(7))});
        t.Trigger("MnuConnectKiss");
        QVERIFY(t.window->Live().Active());
        QCOMPARE(t.defaults.front().host, QStringLiteral("127.0.0.1"));  // first time: defaults
        QCOMPARE(t.defaults.front().port, 8100);
        QCOMPARE(t.defaults.front().folder, t.dir.path());  // the last capture's folder
        QTcpSocket* peer = t.Client();
        QVERIFY(peer);
        QTRY_COMPARE(t.Text4(), "connected to " + t.Address() + ": 0 frames");
        QCOMPARE(t.Beacons(), 0);  // the session started like an open command

        peer->write(BeaconKiss(3));
        QTRY_COMPARE(t.Beacons(), 3);
        QTRY_VERIFY(t.Text4().startsWith("connected to " + t.Address() + ": 3 frames, last at "));
        auto* scroll = t.Find<QScrollBar>(QStringLiteral("HScroll1"));
        // While the view is at the newest record, it follows new frames to record 3.
        QCOMPARE(scroll->value(), 3);  // at the newest record, the panel follows
        QCOMPARE(t.Text2(), QStringLiteral("#3 / 3"));
        QCOMPARE(t.window->CurrentFile(), t.Recording());
        QCOMPARE(Lines(t.Find<QListWidget>("List5")).mid(3),
                 QStringList({"Beacons: 3", "WOD: 0", "Image: 0"}));

        // Once the position is moved back, two more frames only raise the maximum to 5 and the
        // value stays at 1.
        scroll->setValue(1);  // the user looks back: the position stays
        peer->write(BeaconKiss(2, 9).replace("2024-01-01", "2024-01-02"));
        QTRY_COMPARE(t.Beacons(), 5);
        QTRY_COMPARE(scroll->maximum(), 5);
        QCOMPARE(scroll->value(), 1);

        t.Trigger("MnuDisconnect");
        QVERIFY(!t.window->Live().Active());
        QVERIFY(t.Text4().startsWith("disconnected from " + t.Address() + ": 5 frames"));

        // Dropping the four characters of ".kss" gives the base name that exports use.
        t.Trigger("WriteCSVFile");  // the exports are named after the recording
        QString name = t.Recording();
        name.chop(4);
        QVERIFY(QFile::exists(name + "_beacon.csv"));

        // The recording is read back into a fresh state. Its five beacons must carry the same
        // times the live session decoded.
        DecoderState file;
        file.ResetCounters();
        QVERIFY(LoadKissFile(file, ToPath(t.Recording())).ok);
        QCOMPARE(file.Count(Group::Beacon), 5);
        for (std::int64_t n = 1; n <= 5; ++n)
            QCOMPARE(file.BeaconRecords.Find(n)->Time.Str(),
                     t.window->State().BeaconRecords.Find(n)->Time.Str());

        // Host, port and folder are remembered.
        t.choice.host = QStringLiteral("localhost");
        // The second trigger's defaults show what the first one stored: the new host, the port and
        // the folder.
        t.Trigger("MnuConnectKiss");
        t.Trigger("MnuConnectKiss");
        QCOMPARE(t.defaults.back().host, QStringLiteral("localhost"));
        QCOMPARE(t.defaults.back().port, t.choice.port);
        QCOMPARE(t.defaults.back().folder, t.choice.folder);
        // Opening a file ends the live session.
        t.window->LoadPaths({t.Path(QStringLiteral("before.kss"))});  // an open ends the session
        QVERIFY(!t.window->Live().Active());
    }

    void aServerThatLeavesIsReconnectedIntoTheSameRecording() {
        LiveWindow t;
        t.Trigger("MnuConnectKiss");
        QTcpSocket* first = t.Client();
        QVERIFY(first);
        // The eight extra bytes start a frame that never ends, and the debug tab reports them when
        // the stream closes.
        first->write(BeaconKiss(2) + QByteArray("\x00partial", 8));
        first->flush();
        QTRY_COMPARE(t.Beacons(), 2);
        first->disconnectFromHost();
        QTRY_COMPARE(t.Text4(), t.Address() + " closed the connection, reconnecting in 5 s");
        QVERIFY(DebugTabHas(t, "... the stream ended inside a frame: 8 bytes"));
        // Client waits long enough to cover the 5 s pause before the reconnection.
        QTcpSocket* second = t.Client();  // back after the pause
        QVERIFY(second);
        second->write(BeaconKiss(1));
        QTRY_COMPARE(t.Beacons(), 3);
        t.window->LeaveProgram();  // leaving ends the session
        QVERIFY(!t.window->Live().Active());
        DecoderState file;
        file.ResetCounters();
        // The recording holds the 2 beacons from before the reconnection plus 1 after it, so the
        // same file was kept.
        QVERIFY(LoadKissFile(file, ToPath(t.Recording())).ok);
        QCOMPARE(file.Count(Group::Beacon), 3);
    }

    void aRefusingServerIsRetried() {
        LiveWindow t;
        // With the server closed, the connection is refused. The session stays active and retries,
        // so it must be stopped at the end.
        t.server.close();  // nobody listens on the port any more
        t.Trigger("MnuConnectKiss");
        QTRY_COMPARE(t.Text4(), "cannot reach " + t.Address() + " (Connection refused), retrying in 5 s");
        QVERIFY(t.window->Live().Active());
        t.Trigger("MnuDisconnect");
    }

    void noSessionWithoutItsRecording() {
        LiveWindow t;
        // A plain file in place of the folder makes the recording impossible. No session starts,
        // one message explains why, and no connection is tried.
        t.choice.folder = t.Write(QStringLiteral("a file"), "x");  // no folder
        t.Trigger("MnuConnectKiss");
        QVERIFY(!t.window->Live().Active());
        QCOMPARE(t.messages.size(), 1);
        QVERIFY(t.messages.front().startsWith("The live session did not start: the recording "));
        QVERIFY(t.messages.front().endsWith("cannot be created (Not a directory)."));
        QVERIFY(!t.server.waitForNewConnection(0));
    }

    void aBurstOfFramesIsDecodedInSlices() {
        LiveWindow t;
        t.Trigger("MnuConnectKiss");
        QTcpSocket* peer = t.Client();
        QVERIFY(peer);
        const QByteArray burst = BeaconKiss(5000);
        // The burst is more than four slices long, so decoding must happen in several passes.
        QVERIFY(burst.size() > 4 * LiveView::kSliceBytes);
        int slicesSeen = 0;
        std::int64_t last = 0;
        // A 0 ms timer fires only when control is back in the event loop. Counting changes of the
        // beacon count between its runs shows how many slices were seen.
        QTimer watch;  // runs between slices only if the event loop is not blocked by the burst
        connect(&watch, &QTimer::timeout, [&] {
            if (t.Beacons() != last) ++slicesSeen;
            last = t.Beacons();
        });
        watch.start(0);
        peer->write(burst);
        QTRY_COMPARE_WITH_TIMEOUT(t.Beacons(), 5000, 30000);
        QVERIFY(slicesSeen > 1);
    }

    void keptFramesGoToTheArchiveDuringTheSession() {
        const std::string path = ArchiveMenu::ArchivePath();
        // Removes the archive and its -wal and -shm files, so the counts below start from an empty
        // archive.
        for (const char* end : {"", "-wal", "-shm"})
            std::filesystem::remove(path + end);
        std::vector<StoredFrame> stored;
        // Opens the archive read-only on each call and counts every stored frame. A failed open
        // gives 0.
        auto readArchive = [&] {
            stored.clear();
            std::string error;
            Archive::Options readOnly;
            readOnly.readOnly = true;
            auto archive = Archive::Open(path, error, readOnly);
            if (archive) archive->ForEachFrame({}, [&](const StoredFrame& f) { stored.push_back(f); });
            return stored.size();
        };
        LiveWindow t;
        auto* keep = t.Find<QAction>("MnuKeepFrames");
        keep->setChecked(true);
        t.Trigger("MnuConnectKiss");
        QTcpSocket* peer = t.Client();
        QVERIFY(peer);
        // A KISS frame of 38 bytes with no time frame before it, so its time can only come from
        // its arrival.
        QByteArray noTime("\xC0\x00", 2);
        noTime += QByteArray(38, '\x11') + '\xC0';
        peer->write(BeaconKiss(2) + noTime);
        QTRY_COMPARE(t.Beacons(), 3);
        // The frames must be committed while the session is still open, without waiting for a
        // disconnect.
        QTRY_COMPARE(readArchive(), std::size_t{3});  // committed while the session goes on
        QCOMPARE(stored[0].timeSource, TimeSource::KissTimeFrame);
        QCOMPARE(stored[2].bytes, std::string(38, '\x11'));
        QCOMPARE(stored[2].timeSource, TimeSource::LiveArrival);
        std::string error;
        auto archive = Archive::Open(path, error);
        QVERIFY2(archive, error.c_str());
        // A live frame's source is the server's address.
        QCOMPARE(archive->SourcesOf(stored[2].id).at(0).source, ToPath(t.Address()));
        // Closes the writable handle before the session stores or reads anything more.
        archive.reset();

        // After unchecking, the fourth beacon is decoded but not stored, so the archive keeps 3
        // frames.
        keep->setChecked(false);  // unchecked: a session keeps nothing
        peer->write(BeaconKiss(1, 50));
        QTRY_COMPARE(t.Beacons(), 4);
        t.Trigger("MnuDisconnect");
        QCOMPARE(readArchive(), std::size_t{3});
        keep->setChecked(true);
    }
};

}  // namespace

// main.cpp runs this suite under the name live.
std::unique_ptr<QObject> MakeLiveViewTest() {
    return std::make_unique<LiveViewTest>();
}

}  // namespace nimbra::ui::test

#include "live_view_test.moc"
