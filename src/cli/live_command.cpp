// nimbra-cli --live at work: the session, its status lines, reconnection and the outputs.
#include "cli/live_command.h"

#include <signal.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>

#include "cli/live_watch_command.h"
#include "live/live_session.h"
#include "live/tcp_client.h"

namespace nimbra::cli {
namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int) {
    g_stopSignal = 1;
}

// SIGINT and SIGTERM end the session; without SA_RESTART they also wake a waiting poll().
void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void Status(const std::string& text) {
    std::cerr << "nimbra-cli: " << text << std::endl;
}

}  // namespace

int RunLive(const Options& o, DecoderState& state, ArchiveCommand& archive, bool ok,
            const std::function<void(const std::string& recording)>& named,
            const std::function<int(bool ok)>& finish) {
    const auto server = ParseServerAddress(o.live);
    if (!server) {
        std::cerr << "nimbra-cli: --live needs HOST:PORT with a port of 1 to 65535, not " << o.live
                  << " (see nimbra-cli --help)\n";
        return 2;
    }
    const std::string name = server->Text();
    const std::int64_t start = UtcMillisNow();
    const std::string wanted = o.recordFile.empty() ? LiveRecordingName(start) : o.recordFile;
    // --quiet: errors only; --json: standard output holds the one JSON object.
    const bool frameLines = !o.quiet && !o.json;
    auto status = [&](const std::string& text) {
        if (!o.quiet) Status(text);
    };

    archive.StartLive(name);
    LiveSession session(state);
    LiveWatchCommand watch(o, state);
    std::string lines;  // the lines of one chunk of bytes, written and flushed together
    session.onFrame = [&](const KissFrame& frame) {
        // The key values and LIMIT lines come with the frame's line; --quiet prints neither.
        std::string watched = watch.TakeText();
        if (frameLines) {
            AppendFrameLine(lines, state, frame);
            lines += watched;
            lines += '\n';
        }
        archive.LiveFrame(frame);
    };
    std::string recording = wanted;
    session.onRecordingStopped = [&](const std::string& why) {
        Status(RecordingStoppedText(recording, why));
        ok = false;
    };
    std::string error;
    // An earlier recording of the same name is never replaced (a cron job's fixed name).
    if (!session.StartUnused(wanted, error)) {
        std::cerr << "nimbra-cli: cannot create the recording " << wanted << ": " << error << "\n";
        return 1;
    }
    recording = session.RecordingPath();
    if (recording != wanted) status(wanted + " exists; recording into " + recording);
    state.BeginSource(name);  // the records' source, as the archive names it

    named(recording);
    watch.Attach();

    g_stopSignal = 0;
    CatchStopSignals();
    const std::int64_t deadline =
        o.durationSeconds ? start + static_cast<std::int64_t>(*o.durationSeconds * 1000) : 0;
    auto timeLeft = [&] { return deadline ? deadline - UtcMillisNow() : std::int64_t{1} << 40; };
    auto mustEnd = [&] { return g_stopSignal != 0 || timeLeft() <= 0; };
    // Waits the reconnection delay, or less when the session ends sooner.
    auto pause = [&] {
        const std::int64_t until = UtcMillisNow() + kReconnectSeconds * 1000;
        while (!mustEnd() && UtcMillisNow() < until) {
            session.Tick();
            archive.LiveTick();
            struct timespec slice {0, 100 * 1000 * 1000};
            nanosleep(&slice, nullptr);
        }
    };

    TcpClient client;
    std::string bytes;
    bool reachedOnce = false;
    while (!mustEnd()) {
        status(ConnectingText(name));
        const int limit = static_cast<int>(std::min<std::int64_t>(5000, std::max<std::int64_t>(timeLeft(), 1)));
        if (!client.Connect(*server, limit, error)) {
            if (o.once && !reachedOnce) {
                std::cerr << "nimbra-cli: cannot reach " << name << ": " << error << "\n";
                session.Stop();
                std::error_code ec;
                std::filesystem::remove(recording, ec);  // empty: nothing was received
                return 1;
            }
            status(UnreachableText(name, error));
            pause();
            continue;
        }
        reachedOnce = true;
        status(ConnectedText(name, session.Frames(), session.LastArrivalMillis()));
        bool closed = false;
        while (!mustEnd() && !closed) {
            const int wait = static_cast<int>(std::min<std::int64_t>(200, std::max<std::int64_t>(timeLeft(), 1)));
            switch (client.Receive(bytes, wait, error)) {
                case TcpClient::Got::Data:
                    session.Receive(bytes);
                    if (!lines.empty()) {
                        std::cout << lines << std::flush;
                        lines.clear();
                    }
                    break;
                case TcpClient::Got::Nothing:
                    session.Tick();
                    archive.LiveTick();
                    break;
                case TcpClient::Got::Closed:
                    session.ConnectionClosed();
                    closed = true;  // `error` says why when the server stopped answering
                    break;
            }
        }
        if (!closed) break;
        if (o.once) break;
        status(error.empty() ? ClosedText(name) : LostText(name, error));
        pause();
    }
    client.Close();
    session.Stop();
    if (!reachedOnce) {
        // Nothing was received: no empty recording stays behind, and no outputs of nothing.
        std::error_code ec;
        std::filesystem::remove(recording, ec);
        std::cerr << "nimbra-cli: never connected to " << name << "; no recording kept\n";
        return 1;
    }
    std::cout << lines << std::flush;
    status("session ended: " + std::to_string(session.Frames()) + " frames recorded in " +
           recording);
    state.CurrentFile = recording;
    return finish(ok);
}

}  // namespace nimbra::cli
