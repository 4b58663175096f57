// Fetching a satellite's frames from SatNOGS DB's telemetry API into the archive: every page
// followed through its `next` link, each frame a reception by its observer's station, the
// rate limit waited out as told, and the newest time fetched remembered per satellite and
// endpoint so that the next fetch asks only for what is new.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "share/http_client.h"
#include "share/outbox.h"

namespace nimbra::share {

inline constexpr const char* kSatnogsDbTelemetry = "https://db.satnogs.org/api/telemetry/";

struct FetchProgress {
    std::int64_t pages = 0, frames = 0, newFrames = 0, knownFrames = 0;
    std::int64_t badFrames = 0;  // not hex, or no readable timestamp: left out
};

struct FetchOptions {
    std::int64_t norad = 0;
    std::string endpoint = kSatnogsDbTelemetry;
    std::string token;
    std::optional<std::int64_t> fromMs, toMs;  // without fromMs: from the last fetch on
    std::int64_t overlapMs = 5 * 60 * 1000;    // the next fetch starts this much earlier
    std::function<void(const FetchProgress&)> onPage;
    std::function<void(double seconds)> onWait;  // rate limited: waiting this long
    std::function<void(const std::string&)> onNote;
    const std::atomic<bool>* cancel = nullptr;
    int networkRetries = 4;  // a page that gets no answer is asked for again this often
};

struct FetchResult {
    bool ok = false;
    bool cancelled = false;
    std::string error;
    FetchProgress progress;
};

FetchResult FetchSatnogs(Archive& archive, Outbox& outbox, HttpClient& http,
                         const FetchOptions& options);

// The first page's address: ENDPOINT?satellite=N[&start=ISO][&end=ISO].
std::string FirstPageUrl(const std::string& endpoint, std::int64_t norad,
                         std::optional<std::int64_t> fromMs, std::optional<std::int64_t> toMs);

// An ISO 8601 time as SatNOGS DB writes it ("2026-12-12T21:04:05Z", with fractions of a
// second or an offset "+00:00") as milliseconds since 1970; nothing for anything else.
std::optional<std::int64_t> ParseIsoMillis(std::string_view text);

// The token in a file (its first line, blanks trimmed). `warning` is set when others may read
// the file; no value, and why in `error`, when it cannot be read or is empty.
std::optional<std::string> ReadTokenFile(const std::string& path, std::string& warning,
                                         std::string& error);

}  // namespace nimbra::share
