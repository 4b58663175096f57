// nimbra-server: the mission server. Stations post their frames over SiDS; the team reads the
// satellite's state, charts, passes and pictures from the page and the JSON API, live.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "limits/limits_file.h"
#include "server/log.h"
#include "server/server.h"

#ifndef NIMBRA_WEB_DIR
// An empty path here makes DefaultWebFolder skip this candidate.
#define NIMBRA_WEB_DIR ""
#endif
#ifndef NIMBRA_SOURCE_WEB_DIR
// Empty unless the build defines it; empty candidates are skipped like the one above.
#define NIMBRA_SOURCE_WEB_DIR ""
#endif

namespace {

using namespace nimbra;
using namespace nimbra::server;

// The page's folder: beside the program as installed (../share/nimbra/web), else the source
// tree's when run from a build folder.
std::string DefaultWebFolder(const char* argv0) {
    // The program's own path comes from /proc/self/exe with links resolved. If that fails, argv[0]
    // is used as given and may be relative.
    std::error_code ec;
    const auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    const std::filesystem::path self = ec ? std::filesystem::path(argv0) : exe;
    // Candidates are tried in this order: the installed share folder beside the program, then the
    // build's folder, then the source tree's. The first one holding an index.html is returned
    // normalised; if none does, the result is an empty string.
    for (const std::filesystem::path& candidate :
         {self.parent_path() / "../share/nimbra/web", std::filesystem::path(NIMBRA_WEB_DIR),
          std::filesystem::path(NIMBRA_SOURCE_WEB_DIR)}) {
        if (!candidate.empty() && std::filesystem::is_regular_file(candidate / "index.html", ec))
            return candidate.lexically_normal().string();
    }
    return {};
}

// Splits at the last colon so that IPv6 addresses keep theirs: "[::1]:8080" gives host "::1" and
// port 8080. A missing colon or an empty host fails, and port 0 passes (any free port).
bool SplitListen(const std::string& text, std::string& host, int& port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    try {
        std::size_t used = 0;
        port = std::stoi(text.substr(colon + 1), &used);
        // The whole rest must be consumed: "8080x" parses 4 of 5 characters and fails, as does any
        // port outside 0 to 65535.
        return used == text.size() - colon - 1 && port >= 0 && port <= 65535;
    } catch (const std::exception&) {
        // std::stoi throws when there are no digits or the number overflows int; both count as a
        // bad address.
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "nimbra-server: the mission server. Stations post frames to /api/telemetry/ "
        "(SiDS); the team's page and JSON API are served at /."};
    ServerOptions options;
    std::string listen = "127.0.0.1:8073", limitsPath, ingestTokens, readTokens;
    std::int64_t norad = 0;
    double staleMinutes = 15, silenceMinutes = 30;
    app.add_option("--archive", options.mission.archivePath,
                   "the archive (default: $XDG_DATA_HOME/nimbra/archive.sqlite)");
    app.add_option("--listen", listen, "HOST:PORT to listen on (default 127.0.0.1:8073)");
    app.add_option("--norad", norad, "the mission's satellite: frames of any other are refused");
    app.add_option("--limits", limitsPath,
                   "the limits file (number;red_low;amber_low;amber_high;red_high)");
    app.add_option("--webhook", options.webhookUrl, "URL that alerts are POSTed to as JSON");
    app.add_option("--ingest-tokens", ingestTokens,
                   "file of station tokens: posts need 'Authorization: Token T'");
    app.add_option("--read-tokens", readTokens, "file of read tokens: the API needs one");
    app.add_option("--rate", options.api.ratePerSecond,
                   "frames a second one station may post (default: no limit)");
    app.add_option("--stale-minutes", staleMinutes, "values older than this are marked stale (15)");
    app.add_option("--silence-minutes", silenceMinutes,
                   "alert when no frame came for this long (30; 0: never)");
    app.add_option("--web", options.api.webFolder, "the page's folder");
    app.add_option("--threads", options.http.threads, "HTTP threads (2)");
    // Returns from main on --help or on options that do not parse.
    CLI11_PARSE(app, argc, argv);

    if (!SplitListen(listen, options.http.host, options.http.port)) {
        std::cerr << "nimbra-server: --listen " << listen << ": not HOST:PORT\n";
        // Exit status 2 is used only for a bad --listen; unreadable files and a failed start exit
        // with 1.
        return 2;
    }
    // Only a positive --norad is applied; otherwise the mission option keeps its default.
    if (norad > 0) options.mission.norad = norad;
    // Minutes become milliseconds: 15 gives 900000 and 0.5 gives 30000. A silence of 0 gives 0,
    // which Mission::Tick treats as off.
    options.mission.staleMs = static_cast<std::int64_t>(staleMinutes * 60000);
    options.mission.silenceMs = static_cast<std::int64_t>(silenceMinutes * 60000);
    if (!limitsPath.empty()) {
        ParsedLimits parsed;
        const FileResult read = LoadLimitsFile(limitsPath, parsed);
        if (!read.ok) {
            std::cerr << "nimbra-server: " << limitsPath << ": " << read.error << "\n";
            return 1;
        }
        // Problems in single lines of the limits file are only logged as warnings while the parsed
        // limits are still used; only a file that cannot be read at all stops the program.
        for (const auto& e : parsed.errors)
            LogWarning(LimitsErrorText(limitsPath, e));
        options.mission.limits = parsed.limits;
    }
    std::string error;
    if (!ingestTokens.empty() && !options.api.ingestTokens.Load(ingestTokens, error)) {
        std::cerr << "nimbra-server: " << error << "\n";
        return 1;
    }
    if (!readTokens.empty() && !options.api.readTokens.Load(readTokens, error)) {
        std::cerr << "nimbra-server: " << error << "\n";
        return 1;
    }
    // The default folder is looked up only when --web was not given.
    if (options.api.webFolder.empty()) options.api.webFolder = DefaultWebFolder(argv[0]);
    options.api.chartsFolder = "/usr/share/javascript/dygraphs";

    // SIGTERM and SIGINT are taken by the main thread alone, which then stops in order.
    sigset_t stopSignals;
    // The signals are blocked before Server is built, so the threads it starts inherit the mask
    // and only the sigtimedwait below receives them.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Without this, writing to a client that has closed its socket would end the process; ignored,
    // the write fails with an error instead.
    signal(SIGPIPE, SIG_IGN);

    Server server(options);
    if (!server.Start(error)) {
        LogError(error);
        return 1;
    }
    const timespec second{1, 0};
    while (true) {
        // Waits at most one second. A timeout or an interruption returns something other than the
        // two signals, so Tick runs about once a second until a stop signal arrives.
        const int sig = sigtimedwait(&stopSignals, nullptr, &second);
        if (sig == SIGTERM || sig == SIGINT) break;
        server.Tick();
    }
    LogInfo("stopping");
    server.Stop();
    LogInfo("stopped, everything committed");
    return 0;
}
