// The window's live session against a KISS server of the test's own (QTcpServer on 127.0.0.1,
// port 0): the dialog, frames as they arrive, the status line, reconnection and the recording.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include "readers/capture_readers.h"
#include "ui/window/connect_dialog.h"
#include "ui/window/live_view.h"
#include "ui/window_test_support.h"

namespace nimbra::ui::test {
namespace {

// A window whose connect dialog answers with the test's server and folder.
struct LiveWindow : WindowUnderTest {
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
        if (!server.hasPendingConnections() && !server.waitForNewConnection(0)) {
            for (int i = 0; i < 2000 && !server.hasPendingConnections(); ++i)
                QTest::qWait(10);
        }
        return server.nextPendingConnection();
    }
    QString Recording() const {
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
    void theDialogRefusesAnEmptyHostOrABadPort() {
        const struct {
            const char *host, *port;
            bool ok;
        } cases[] = {{"127.0.0.1", "8100", true}, {"", "8100", false},   {"  ", "1", false},
                     {"h", "0", false},          {"h", "65536", false}, {"h", "x", false},
                     {"h", "65535", true}};
        for (const auto& c : cases)
            QCOMPARE(CheckServerEntries(c.host, c.port).isEmpty(), c.ok);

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
        QCOMPARE(scroll->value(), 3);  // at the newest record, the panel follows
        QCOMPARE(t.Text2(), QStringLiteral("#3 / 3"));
        QCOMPARE(t.window->CurrentFile(), t.Recording());
        QCOMPARE(Lines(t.Find<QListWidget>("List5")).mid(3),
                 QStringList({"Beacons: 3", "WOD: 0", "Image: 0"}));

        scroll->setValue(1);  // the user looks back: the position stays
        peer->write(BeaconKiss(2, 9).replace("2024-01-01", "2024-01-02"));
        QTRY_COMPARE(t.Beacons(), 5);
        QTRY_COMPARE(scroll->maximum(), 5);
        QCOMPARE(scroll->value(), 1);

        t.Trigger("MnuDisconnect");
        QVERIFY(!t.window->Live().Active());
        QVERIFY(t.Text4().startsWith("disconnected from " + t.Address() + ": 5 frames"));

        t.Trigger("WriteCSVFile");  // the exports are named after the recording
        QString name = t.Recording();
        name.chop(4);
        QVERIFY(QFile::exists(name + "_beacon.csv"));

        DecoderState file;
        file.ResetCounters();
        QVERIFY(LoadKissFile(file, ToPath(t.Recording())).ok);
        QCOMPARE(file.Count(Group::Beacon), 5);
        for (std::int64_t n = 1; n <= 5; ++n)
            QCOMPARE(file.BeaconRecords.Find(n)->Time,
                     t.window->State().BeaconRecords.Find(n)->Time);

        // Host, port and folder are remembered.
        t.choice.host = QStringLiteral("localhost");
        t.Trigger("MnuConnectKiss");
        t.Trigger("MnuConnectKiss");
        QCOMPARE(t.defaults.back().host, QStringLiteral("localhost"));
        QCOMPARE(t.defaults.back().port, t.choice.port);
        QCOMPARE(t.defaults.back().folder, t.choice.folder);
        t.window->LoadPaths({t.Path(QStringLiteral("before.kss"))});  // an open ends the session
        QVERIFY(!t.window->Live().Active());
    }

    void aServerThatLeavesIsReconnectedIntoTheSameRecording() {
        LiveWindow t;
        t.Trigger("MnuConnectKiss");
        QTcpSocket* first = t.Client();
        QVERIFY(first);
        first->write(BeaconKiss(2) + QByteArray("\x00partial", 8));
        first->flush();
        QTRY_COMPARE(t.Beacons(), 2);
        first->disconnectFromHost();
        QTRY_COMPARE(t.Text4(), t.Address() + " closed the connection, reconnecting in 5 s");
        QVERIFY(t.window->State().FrameLog.find("... the stream ended inside a frame: 8 bytes") !=
                std::string::npos);
        QTcpSocket* second = t.Client();  // back after the pause
        QVERIFY(second);
        second->write(BeaconKiss(1));
        QTRY_COMPARE(t.Beacons(), 3);
        t.window->LeaveProgram();  // leaving ends the session
        QVERIFY(!t.window->Live().Active());
        DecoderState file;
        file.ResetCounters();
        QVERIFY(LoadKissFile(file, ToPath(t.Recording())).ok);
        QCOMPARE(file.Count(Group::Beacon), 3);
    }

    void aRefusingServerIsRetried() {
        LiveWindow t;
        t.server.close();  // nobody listens on the port any more
        t.Trigger("MnuConnectKiss");
        QTRY_COMPARE(t.Text4(), "cannot reach " + t.Address() + " (Connection refused), retrying in 5 s");
        QVERIFY(t.window->Live().Active());
        t.Trigger("MnuDisconnect");
    }

    void noSessionWithoutItsRecording() {
        LiveWindow t;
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
        QVERIFY(burst.size() > 4 * LiveView::kSliceBytes);
        int slicesSeen = 0;
        std::int64_t last = 0;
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
};

}  // namespace

std::unique_ptr<QObject> MakeLiveViewTest() {
    return std::make_unique<LiveViewTest>();
}

}  // namespace nimbra::ui::test

#include "live_view_test.moc"
