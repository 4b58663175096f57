// nimbra-cli's sharing options and commands.
#include "cli/share_command.h"

#include <signal.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>

#include <nlohmann/json.hpp>

#include "archive/archive.h"
#include "cli/archive_command.h"
#include "live/live_session.h"
#include "share/frames_export.h"
#include "share/satnogs_fetch.h"
#include "share/share_service.h"

namespace nimbra::cli {
namespace {

// Runs nimbra-cli's sharing through the archive's outbox. RunShareCommand picks one standalone
// command: status, fetch, export or flush. ShareCommand instead accompanies a file load or a live
// session: it collects frames through a wrapped onFrame hook or queues each live frame at once,
// then queues and sends in Finish. A ShareService does the sending while SendUntilDone waits in
// slices. The two flags are set by OnShareStop and cleared before each wait or fetch. The volatile
// sig_atomic_t type suits a flag written in a signal handler.
volatile std::sig_atomic_t g_shareStop = 0;
std::atomic<bool> g_fetchCancel{false};  // lock-free: safe to set in a signal handler

// The stop flag ends SendUntilDone's loop. The cancel flag reaches FetchSatnogs through
// fetch.cancel.
void OnShareStop(int) {
    g_shareStop = 1;
    g_fetchCancel = true;
}

// SIGINT and SIGTERM end the waiting; the frames not yet sent stay in the outbox.
void CatchShareStop() {
    // Cleared on each call, so only signals arriving after this wait starts can end it.
    g_shareStop = 0;
    // Value-initialised, so sa_flags is zero and no flag such as SA_RESTART is set.
    struct sigaction action {};
    action.sa_handler = OnShareStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The user agent is "nimbra/" plus the program version. Notes go to stderr only when not quiet;
// the function-local static mutex, shared by every options object made here, keeps concurrent note
// lines from interleaving.
share::ShareOptions ServiceOptions(bool quiet) {
    share::ShareOptions options;
    options.userAgent = std::string("nimbra/") + share::ProgramVersion();
    if (!quiet)
        options.onNote = [](const std::string& url, const std::string& what) {
            static std::mutex m;
            std::lock_guard lock(m);
            std::cerr << "nimbra-cli: " << url << ": " << what << "\n";
        };
    return options;
}

// Sends until nothing waits, the deadline passes or a stop signal comes; true when none waits.
bool SendUntilDone(share::ShareService& service, const std::optional<double>& seconds) {
    CatchShareStop();
    const auto start = std::chrono::steady_clock::now();
    // Fractional seconds are truncated to milliseconds, e.g. 1.25 → 1250 ms. With no duration, the
    // deadline is the largest time point, so only sending or a signal ends the wait.
    const auto end =
        seconds ? start + std::chrono::milliseconds(static_cast<std::int64_t>(*seconds * 1000))
                : std::chrono::steady_clock::time_point::max();
    for (;;) {
        // Waits at most 200 ms at a time so the stop flag is seen soon after a signal. With 1250
        // ms, the waits run 200 ms six times, then 50 ms.
        const auto slice =
            std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
        // Checked before the stop flag and the deadline, so a wait that ends with nothing left
        // still returns true.
        if (service.WaitUntilSent(slice)) return true;
        if (g_shareStop || std::chrono::steady_clock::now() >= end) return false;
    }
}

// One line per target: "URL: shared N, waiting M, rejected R" and the last error.
void PrintTargets(share::Outbox& outbox, std::ostream& out) {
    // " (off)" marks a disabled target. The last error appears only while frames still wait for
    // that target.
    for (const auto& t : outbox.Targets()) {
        out << t.url << ": shared " << t.sent << ", waiting " << t.waiting << ", rejected "
            << t.rejected;
        if (!t.enabled) out << " (off)";
        if (!t.lastError.empty() && t.waiting > 0) out << "; last error: " << t.lastError;
        out << "\n";
    }
}

// Only enabled targets count, so frames waiting for a disabled target never make the exit status
// 1.
std::int64_t WaitingOverall(share::Outbox& outbox) {
    std::int64_t waiting = 0;
    for (const auto& t : outbox.Targets())
        if (t.enabled) waiting += t.waiting;
    return waiting;
}

std::unique_ptr<share::Outbox> OpenOutbox(const Options& o) {
    std::string error;
    // The outbox is opened from the --archive path. On failure the error is printed and the null
    // pointer is returned.
    auto outbox = share::Outbox::Open(o.archive.path, error);
    if (!outbox) std::cerr << "nimbra-cli: " << error << "\n";
    return outbox;
}

int ShareStatus(const Options& o) {
    auto outbox = OpenOutbox(o);
    if (!outbox) return 1;
    // The text branch uses this list only for rejections; PrintTargets fetches the targets again
    // itself.
    const auto targets = outbox->Targets(20);
    if (!o.json) {
        // The header line appears only when there are no targets; otherwise PrintTargets writes
        // the per-target lines.
        if (targets.empty()) std::cout << "No sharing targets.\n";
        PrintTargets(*outbox, std::cout);
        for (const auto& t : targets)
            for (const auto& r : t.rejections)
                std::cout << "  rejected " << share::SidsTimestamp(r.timeMs) << ": HTTP "
                          << r.status << (r.answer.empty() ? "" : ": " + r.answer) << "\n";
        return 0;
    }
    // Unlike the text output, every target lists last_error, even when it is empty.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& t : targets) {
        nlohmann::json rejections = nlohmann::json::array();
        for (const auto& r : t.rejections)
            rejections.push_back({{"timestamp", share::SidsTimestamp(r.timeMs)},
                                  {"status", r.status},
                                  {"answer", r.answer}});
        list.push_back({{"url", t.url},
                        {"enabled", t.enabled},
                        {"waiting", t.waiting},
                        {"sent", t.sent},
                        {"rejected", t.rejected},
                        {"last_error", t.lastError},
                        {"rejections", rejections}});
    }
    std::cout << nlohmann::json{{"targets", list}}.dump(2) << "\n";
    return 0;
}

int ShareFlush(const Options& o) {
    auto outbox = OpenOutbox(o);
    if (!outbox) return 1;
    // Each --share URL goes to the outbox's Target before the service starts.
    for (const auto& url : o.share.targets)
        outbox->Target(url);
    share::ShareService service(o.archive.path, ServiceOptions(o.quiet));
    if (!service.Start()) {
        std::cerr << "nimbra-cli: " << service.Error() << "\n";
        return 1;
    }
    // The return value is not used. The exit status comes from what still waits after Stop, so an
    // interrupted flush with frames left returns 1.
    SendUntilDone(service, o.durationSeconds);
    service.Stop();
    if (!o.quiet) PrintTargets(*outbox, std::cout);
    return WaitingOverall(*outbox) > 0 ? 1 : 0;
}

std::optional<FrameKind> FrameKindNamed(const std::string& name) {
    // Only the kind's own text is lowercased, so a name matches only when written in lower case,
    // e.g. "wod".
    for (auto kind : {FrameKind::Beacon, FrameKind::Wod, FrameKind::Image, FrameKind::Other}) {
        std::string text = FrameKindText(kind);
        for (auto& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (text == name) return kind;
    }
    return std::nullopt;
}

int Export(const Options& o) {
    auto archive = OpenArchiveToRead(o);
    if (!archive) return 1;
    ArchiveRange range = RangeOf(o);
    // Here --station is a source filter for the range, not a CALL-LOCATOR.
    if (!o.share.station.empty()) range.sources.push_back(o.share.station);
    std::optional<FrameKind> kind;
    // ShareOptionsError has already rejected unknown names, so this finds a kind.
    if (!o.share.frameKind.empty()) kind = FrameKindNamed(o.share.frameKind);
    int status = 0;
    // Both formats run in one loop. An empty path is skipped, and a failure of one export still
    // lets the other run; either failure makes the status 1.
    for (const auto& [path, format] :
         {std::pair{o.share.exportKiss, share::ExportFormat::Kiss},
          std::pair{o.share.exportSatnogs, share::ExportFormat::Satnogs}}) {
        if (path.empty()) continue;
        const auto result = share::ExportFrames(*archive, range, kind, format, path);
        if (!result.ok) {
            std::cerr << "nimbra-cli: " << result.error << "\n";
            status = 1;
            continue;
        }
        if (!o.quiet) {
            std::cout << path << " has been written: " << result.frames << " frames";
            // Only the SatNOGS format leaves frames without a reception time out, so only it
            // reports them.
            if (format == share::ExportFormat::Satnogs && result.untimed > 0)
                std::cout << " (" << result.untimed << " without a reception time left out)";
            std::cout << "\n";
        }
    }
    return status;
}

int Fetch(const Options& o) {
    share::FetchOptions fetch;
    // Dereferenced without a check: RunShareCommand calls Fetch only when fetchNorad is set.
    fetch.norad = *o.share.fetchNorad;
    if (!o.share.endpoint.empty()) fetch.endpoint = o.share.endpoint;
    fetch.fromMs = o.archive.fromMs;
    fetch.toMs = o.archive.toMs;
    // Token order: --token-file first, then SATNOGS_DB_TOKEN, where an empty value counts as
    // unset. A warning from the file is printed even when the token is read.
    if (!o.share.tokenFile.empty()) {
        std::string warning, error;
        const auto token = share::ReadTokenFile(o.share.tokenFile, warning, error);
        if (!warning.empty()) std::cerr << "nimbra-cli: warning: " << warning << "\n";
        if (!token) {
            std::cerr << "nimbra-cli: " << error << "\n";
            return 1;
        }
        fetch.token = *token;
    } else if (const char* env = std::getenv("SATNOGS_DB_TOKEN"); env && *env) {
        fetch.token = env;
    } else {
        std::cerr << "nimbra-cli: --fetch-satnogs needs the API token of a SatNOGS DB account "
                     "in SATNOGS_DB_TOKEN or in a file named by --token-file\n";
        return 1;
    }
    std::string error;
    auto archive = Archive::Open(o.archive.path, error);
    if (!archive) {
        std::cerr << "nimbra-cli: " << error << "\n";
        return 1;
    }
    auto outbox = OpenOutbox(o);
    if (!outbox) return 1;
    // The handler is installed and the cancel flag cleared before its address is handed over, so
    // Ctrl+C from here on stops the fetch.
    CatchShareStop();
    g_fetchCancel = false;
    fetch.cancel = &g_fetchCancel;
    if (!o.quiet) {
        // Progress goes to stderr, so stdout carries only the final summary.
        fetch.onPage = [](const share::FetchProgress& p) {
            std::cerr << "nimbra-cli: page " << p.pages << ": " << p.frames << " frames, "
                      << p.newFrames << " new\n";
        };
        fetch.onWait = [](double seconds) {
            std::cerr << "nimbra-cli: SatNOGS DB asks to wait (rate limit): waiting " << seconds
                      << " s\n";
        };
        fetch.onNote = [](const std::string& text) { std::cerr << "nimbra-cli: " << text << "\n"; };
    }
    share::HttpClient http(share::HttpTimeouts{}, std::string("nimbra/") + share::ProgramVersion());
    const auto result = share::FetchSatnogs(*archive, *outbox, http, fetch);
    // The counts are printed before the error check, so a failed fetch still shows how far it got.
    if (!o.quiet) {
        const auto& p = result.progress;
        std::cout << "Pages: " << p.pages << "\nFrames: " << p.frames
                  << "\nNew frames: " << p.newFrames << "\nKnown frames: " << p.knownFrames << "\n";
        if (p.badFrames > 0) std::cout << "Bad frames: " << p.badFrames << "\n";
    }
    if (!result.ok) {
        std::cerr << "nimbra-cli: " << result.error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

// Outside the unnamed namespace because Usage() in options.cpp joins it with the other sections.
const char* const kShareSection =
    "\n"
    "Sharing frames with the network (SiDS: SatNOGS DB, a mission server):\n"
    "  nimbra-cli --archive DB --station CALL-LOCATOR --norad N --share URL [--share URL2]\n"
    "             [--duration SECONDS] FILE...\n"
    "  nimbra-cli --live HOST:PORT --archive DB --station CALL-LOCATOR --norad N --share URL\n"
    "  nimbra-cli --archive DB --share-status [--json]\n"
    "  nimbra-cli --archive DB --share-flush [--duration SECONDS]\n"
    "  --station CALL-LOCATOR  the station that received the frames (callsign, Maidenhead\n"
    "                 locator: its square's centre is the position sent)\n"
    "  --norad N      the satellite's NORAD number\n"
    "  --share URL    queue every frame of the FILEs (or of the live session) in DB's outbox\n"
    "                 for the SiDS endpoint URL and send it, e.g.\n"
    "                 https://db.satnogs.org/api/telemetry/; the run ends when all are sent\n"
    "                 or rejected, or after --duration SECONDS (exit status 1 when some wait)\n"
    "  --share-status show per target the frames shared, waiting and rejected (with the\n"
    "                 server's answers) and the last error\n"
    "  --share-flush  send what waits in DB's outbox, then end: exit status 0 when all are\n"
    "                 sent or rejected, 1 when some still wait\n"
    "\n"
    "Frames from SatNOGS DB:\n"
    "  nimbra-cli --archive DB --fetch-satnogs NORAD [--from TIME] [--to TIME]\n"
    "             [--endpoint URL] [--token-file FILE]\n"
    "  --fetch-satnogs NORAD  add the satellite's frames in SatNOGS DB to DB, each a\n"
    "                 reception by its observer's station; without --from, from a few minutes\n"
    "                 before the newest frame of the last fetch on\n"
    "  --endpoint URL the telemetry API (default https://db.satnogs.org/api/telemetry/)\n"
    "  --token-file FILE  the API token's file; else SATNOGS_DB_TOKEN gives it\n"
    "\n"
    "Frames back out of the archive:\n"
    "  nimbra-cli --archive DB [--from TIME] [--to TIME] [--station SOURCE]\n"
    "             [--frame-kind KIND] --export-kiss FILE | --export-satnogs FILE\n"
    "  --export-kiss FILE     write the range's frames as a KISS capture, each after a\n"
    "                 gr-satellites time frame (milliseconds)\n"
    "  --export-satnogs FILE  write them as a SatNOGS CSV: \"YYYY-MM-DD HH:MM:SS|HEX\",\n"
    "                 newest first, CR LF (frames without a reception time are left out)\n"
    "  --station SOURCE       only the frames received from SOURCE (a station, a file)\n"
    "  --frame-kind KIND      only beacon, wod, image or other frames\n";

void AddShareOptions(CLI::App& app, Options& o) {
    ShareCliOptions& s = o.share;
    app.add_option("--station", s.station);
    app.add_option_function<std::int64_t>("--norad", [&s](std::int64_t n) {
        if (n < 1) throw CLI::ValidationError("--norad", "needs a NORAD number of 1 or more");
        s.norad = n;
    });
    // One value per occurrence: "--share A B" leaves B as a positional FILE, so each URL needs its
    // own --share.
    app.add_option("--share", s.targets)->allow_extra_args(false);  // one URL each time
    app.add_flag("--share-status", s.status);
    app.add_flag("--share-flush", s.flush);
    app.add_option("--export-kiss", s.exportKiss);
    app.add_option("--export-satnogs", s.exportSatnogs);
    app.add_option("--frame-kind", s.frameKind);
    app.add_option_function<std::int64_t>("--fetch-satnogs", [&s](std::int64_t n) {
        if (n < 1)
            throw CLI::ValidationError("--fetch-satnogs", "needs a NORAD number of 1 or more");
        s.fetchNorad = n;
    });
    app.add_option("--endpoint", s.endpoint);
    app.add_option("--token-file", s.tokenFile);
}

// The rules run in order and the first that fails gives the message.
std::string ShareOptionsError(const Options& o) {
    const ShareCliOptions& s = o.share;
    if ((s.status || s.flush || !s.targets.empty()) && o.archive.path.empty())
        return "--share, --share-status and --share-flush need --archive";
    if (s.status && s.flush) return "--share-status and --share-flush go alone";
    if ((s.status || s.flush) && (!o.files.empty() || !o.live.empty()))
        return "--share-status and --share-flush take no FILE and no --live";
    if (!s.targets.empty()) {
        if (o.files.empty() && o.live.empty() && !s.flush)
            return "--share needs FILEs, --live or --share-flush";
        // A flush sends only what already waits, so it needs no station or NORAD number.
        if (!s.flush && (s.station.empty() || !s.norad))
            return "--share needs --station CALL-LOCATOR and --norad N";
    }
    const bool exporting = !s.exportKiss.empty() || !s.exportSatnogs.empty();
    if (exporting && o.archive.path.empty())
        return "--export-kiss and --export-satnogs need --archive";
    if (exporting &&
        (!o.files.empty() || !o.live.empty() || s.status || s.flush || !s.targets.empty()))
        return "--export-kiss and --export-satnogs take no FILE, --live or sharing";
    // --fetch-satnogs goes with no FILE, --live, export or sharing flag; it still accepts --from
    // and --to, which Fetch passes on.
    if (s.fetchNorad && (o.archive.path.empty() || !o.files.empty() || !o.live.empty() ||
                         exporting || s.status || s.flush || !s.targets.empty()))
        return "--fetch-satnogs needs --archive and goes alone";
    if ((!s.endpoint.empty() || !s.tokenFile.empty()) && !s.fetchNorad)
        return "--endpoint and --token-file go with --fetch-satnogs";
    if (!s.frameKind.empty() && !exporting) return "--frame-kind goes with an export";
    if (!s.frameKind.empty() && !FrameKindNamed(s.frameKind))
        return "--frame-kind: beacon, wod, image or other, not " + s.frameKind;
    // Only when not exporting, because for an export --station names a source rather than a
    // CALL-LOCATOR.
    if (!exporting && !s.station.empty() && !station::ParseStation(s.station).station)
        return "--station: " + station::ParseStation(s.station).error;
    // With files alone, --duration has nothing to limit.
    if (o.durationSeconds && o.live.empty() && !s.flush && s.targets.empty())
        return "--duration needs --live, --share or --share-flush";
    return "";
}

// --share with FILEs or --live is not a command of its own; ShareCommand handles it alongside the
// load.
bool IsShareCommand(const Options& o) {
    return o.share.status || o.share.flush || o.share.fetchNorad || !o.share.exportKiss.empty() ||
           !o.share.exportSatnogs.empty();
}

// Tested in this order. The last branch assumes --share-flush, the only other case IsShareCommand
// accepts.
int RunShareCommand(const Options& o) {
    if (o.share.status) return ShareStatus(o);
    if (o.share.fetchNorad) return Fetch(o);
    if (!o.share.exportKiss.empty() || !o.share.exportSatnogs.empty()) return Export(o);
    return ShareFlush(o);
}

ShareCommand::ShareCommand(const Options& o) : o_(o) {
    // Without --share URLs the object is inert: every member returns early and Finish returns the
    // status unchanged.
    active_ = !o.share.targets.empty();
    if (!active_) return;
    reporter_.station = station::Completed(*station::ParseStation(o.share.station).station);
    reporter_.norad = *o.share.norad;
    reporter_.version = share::ProgramVersion();
}

ShareCommand::~ShareCommand() = default;

bool ShareCommand::Open() {
    // Opens once. Later calls return the cached result, and a remembered failure is not retried or
    // printed again.
    if (outbox_ || failed_) return !failed_;
    outbox_ = OpenOutbox(o_);
    if (!outbox_) {
        failed_ = true;
        return false;
    }
    for (const auto& url : o_.share.targets)
        targets_.push_back(outbox_->Target(url));
    return true;
}

share::OutboxFrame ShareCommand::Frame(const ReceivedFrame& frame) const {
    // A frame without a reception time is reported at the time it is queued.
    const std::int64_t t = frame.timeMs.value_or(UtcMillisNow());
    // Each entry carries the station name, the NORAD number and a copy of the frame's bytes.
    return {reporter_.station.Name(), reporter_.norad, std::string(frame.bytes), t};
}

LoadHooks ShareCommand::Wrap(LoadHooks hooks) {
    if (!active_) return hooks;
    auto inner = std::move(hooks.onFrame);
    // Captures this, so the ShareCommand must outlive the returned hooks. The inner hook's result
    // is passed through, or true when there is none.
    hooks.onFrame = [this, inner](const ReceivedFrame& frame) {
        pending_.push_back(Frame(frame));
        return inner ? inner(frame) : true;
    };
    return hooks;
}

void ShareCommand::StartLive() {
    // The outbox and service are opened up front so live frames are sent as they arrive. A failed
    // start is printed and the session goes on.
    if (!active_ || !Open()) return;
    service_ = std::make_unique<share::ShareService>(o_.archive.path, ServiceOptions(o_.quiet));
    if (!service_->Start()) std::cerr << "nimbra-cli: " << service_->Error() << "\n";
}

// Does nothing until Open has succeeded. A queueing error is printed and the session continues.
void ShareCommand::LiveFrame(const ReceivedFrame& frame) {
    if (!active_ || !outbox_) return;
    try {
        outbox_->Queue(targets_, {Frame(frame)});
        if (service_) service_->Wake();
    } catch (const std::exception& e) {
        std::cerr << "nimbra-cli: the frame could not be queued for sharing: " << e.what() << "\n";
    }
}

int ShareCommand::Finish(int status) {
    if (!active_) return status;
    // std::max keeps a worse status: 3 from a red limit stays 3, and 0 becomes 1.
    if (!Open()) return std::max(status, 1);
    std::int64_t queued = 0;
    try {
        queued = outbox_->Queue(targets_, pending_);
    } catch (const std::exception& e) {
        std::cerr << "nimbra-cli: the frames could not be queued for sharing: " << e.what() << "\n";
        return std::max(status, 1);
    }
    // Cleared only after a successful queueing, so a throw leaves the frames pending.
    pending_.clear();
    if (!service_) {
        service_ = std::make_unique<share::ShareService>(o_.archive.path, ServiceOptions(o_.quiet));
        if (!service_->Start()) {
            std::cerr << "nimbra-cli: " << service_->Error() << "\n";
            return std::max(status, 1);
        }
    }
    // A live session has ended already: what still waits gets a few seconds, then the outbox
    // keeps it for the next run.
    const std::optional<double> wait =
        o_.live.empty() ? o_.durationSeconds : std::optional<double>(5.0);
    SendUntilDone(*service_, wait);
    service_->Stop();
    // With --json the report goes to stderr, leaving stdout to the JSON object.
    std::ostream& out = o_.json ? std::cerr : std::cout;
    if (!o_.quiet) {
        // The count covers only frames gathered through the hook. A live session queued its frames
        // one at a time through LiveFrame.
        if (o_.live.empty()) out << "Queued to share: " << queued << "\n";
        PrintTargets(*outbox_, out);
    }
    return WaitingOverall(*outbox_) > 0 ? std::max(status, 1) : status;
}

}  // namespace nimbra::cli
