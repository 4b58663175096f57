// The window's live session headless against a loopback KISS server in the same process:
// frames at a steady rate (delay from sending to the panel showing it, 99th percentile) and a
// burst sent at once (time until all are shown), with the longest stall of the event loop.
// Usage: window_live_bench [SECONDS_AT_100_PER_S] [BURST_FRAMES]   (default: 60 50000)
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "readers/kiss_codec.h"
#include "ui/window/form1.h"
#include "ui/window/live_view.h"
#include "ui/window/look.h"

namespace {

// CPU time of this thread: a stall measured in it leaves out the time the machine ran others.
qint64 ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

QByteArray Beacon(int n) {
    std::string frame(39, '\0');
    for (int k = 1; k < 39; ++k)
        frame[static_cast<size_t>(k)] = static_cast<char>((n * 7 + k * 3) % 0xB0);
    const std::string kiss = nimbra::kiss::Encode(frame);
    return QByteArray(kiss.data(), static_cast<qsizetype>(kiss.size()));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int burst = argc > 2 ? std::atoi(argv[2]) : 50000;

    QTemporaryDir dir;
    nimbra::ui::Form1 window(dir.path());
    window.State().Images.directory = nimbra::ui::ToPath(dir.path());
    window.Live().settingsFile = dir.filePath("settings.ini");
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    window.seams.chooseServer = [&](const nimbra::ui::LiveServerChoice&) {
        return std::optional<nimbra::ui::LiveServerChoice>(
            {QStringLiteral("127.0.0.1"), server.serverPort(), dir.path()});
    };
    window.show();
    if (argc > 3 && std::string(argv[3]) == "nochart") window.chartStep = nullptr;

    QElapsedTimer clock;
    clock.start();
    // The longest time between two runs of the event loop.
    qint64 lastTurn = clock.nsecsElapsed(), longestStall = 0;
    qint64 lastTurnCpu = ThreadCpuNs(), longestBusy = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed(), cpu = ThreadCpuNs();
        longestStall = std::max(longestStall, now - lastTurn);
        longestBusy = std::max(longestBusy, cpu - lastTurnCpu);
        lastTurn = now;
        lastTurnCpu = cpu;
    });
    turns.start(0);

    std::vector<qint64> sent, delays;
    qint64 shownCount = 0;
    // The panel's counter "#n / n" changes when record n is shown.
    QObject::connect(window.Controls().Text2, &QLineEdit::textChanged, [&](const QString& text) {
        const qint64 n = text.section(QLatin1Char('/'), 1).trimmed().toLongLong();
        const qint64 now = clock.nsecsElapsed();
        for (qint64 k = shownCount; k < n && k < static_cast<qint64>(sent.size()); ++k)
            delays.push_back(now - sent[static_cast<size_t>(k)]);
        shownCount = std::max(shownCount, n);
    });

    window.Live().Connect();
    if (!server.waitForNewConnection(5000)) return 1;
    QTcpSocket* peer = server.nextPendingConnection();

    // 100 frames a second.
    QTimer pace;
    int n = 0;
    QObject::connect(&pace, &QTimer::timeout, [&] {
        sent.push_back(clock.nsecsElapsed());
        peer->write(Beacon(n++));
        peer->flush();
        if (n >= seconds * 100) pace.stop();
    });
    pace.start(10);
    longestStall = longestBusy = 0;
    lastTurn = clock.nsecsElapsed();
    lastTurnCpu = ThreadCpuNs();
    while (shownCount < seconds * 100)
        app.processEvents(QEventLoop::WaitForMoreEvents);
    std::sort(delays.begin(), delays.end());
    const auto pct = [&](double p) {
        return delays.empty() ? 0.0
                              : static_cast<double>(delays[static_cast<size_t>(
                                    p * static_cast<double>(delays.size() - 1))]) / 1e6;
    };
    std::printf("steady 100 frames/s for %d s: delay to the panel median %.1f ms, p99 %.1f ms, "
                "max %.1f ms; longest event-loop stall %.1f ms (%.1f ms of CPU)\n",
                seconds, pct(0.5), pct(0.99), pct(1.0), static_cast<double>(longestStall) / 1e6,
                static_cast<double>(longestBusy) / 1e6);

    // A burst at once.
    QByteArray all;
    for (int k = 0; k < burst; ++k)
        all += Beacon(k);
    const qint64 target = shownCount + burst;
    const qint64 start = clock.nsecsElapsed();
    for (int k = 0; k < burst; ++k)
        sent.push_back(start);
    peer->write(all);
    longestStall = longestBusy = 0;
    lastTurn = clock.nsecsElapsed();
    lastTurnCpu = ThreadCpuNs();
    while (shownCount < target)
        app.processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("burst of %d frames: all shown after %.0f ms; longest event-loop stall %.1f ms "
                "(%.1f ms of CPU)\n",
                burst, static_cast<double>(clock.nsecsElapsed() - start) / 1e6,
                static_cast<double>(longestStall) / 1e6, static_cast<double>(longestBusy) / 1e6);
    window.Live().Disconnect();
    return 0;
}
