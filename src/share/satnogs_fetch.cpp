// The SatNOGS DB fetch: pages, waits, the frames into the archive, the remembered progress.
#include "share/satnogs_fetch.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "share/sids.h"
#include "telemetry/hex.h"
#include "telemetry/unix_time.h"

namespace nimbra::share {
namespace {

// Turns hex text into raw bytes, two digits per byte, high digit first. An empty text, an odd
// length or any digit that HexDigitValue gives as negative yields nothing, so the caller counts
// that frame as bad and does not archive part of it.
std::optional<std::string> HexBytes(std::string_view hex) {
    if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
    std::string bytes(hex.size() / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int hi = HexDigitValue(hex[2 * i]), lo = HexDigitValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // For example, the digits "12" give 1 * 16 + 2 = 18.
        bytes[i] = static_cast<char>(hi * 16 + lo);
    }
    return bytes;
}

// Sleeps `seconds`, in short steps so that a cancel is seen; false when cancelled.
bool Wait(double seconds, const std::atomic<bool>* cancel) {
    // The end is fixed once, before the loop, and the seconds are cut to whole milliseconds: 2.5
    // gives 2500 ms.
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
    while (std::chrono::steady_clock::now() < end) {
        if (cancel && *cancel) return false;
        // Sleeping in 50 ms steps lets a cancel be seen within about one step, and the wait can
        // run up to one step past `end`.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Cancel is checked again after the last sleep, so a cancel that comes during the final step
    // still gives false. With zero or fewer seconds the loop never runs and only the cancel flag
    // decides.
    return !(cancel && *cancel);
}

// Keeps error texts short: a body longer than 200 bytes is cut to its first 200 bytes and an
// ellipsis is added.
std::string Shortened(const std::string& body) {
    return body.size() > 200 ? body.substr(0, 200) + "…" : body;
}

}  // namespace

// The first 19 characters, "YYYY-MM-DDTHH:MM:SS", go to ParseDateTimeMillis with the 'T' turned
// into a space. The fraction and the zone are then read from whatever follows.
std::optional<std::int64_t> ParseIsoMillis(std::string_view text) {
    if (text.size() < 19 || text[10] != 'T') return std::nullopt;
    std::string plain(text.substr(0, 19));
    plain[10] = ' ';
    auto ms = ParseDateTimeMillis(plain);
    if (!ms) return std::nullopt;
    std::size_t at = 19;
    if (at < text.size() && text[at] == '.') {
        // Only the first three fraction digits count, because scale drops 100, 10, 1 and later
        // digits are skipped: ".12345" adds 123 ms and ".5" adds 500 ms.
        std::int64_t fraction = 0, scale = 1000;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
            if (scale > 1) fraction += (text[at] - '0') * (scale /= 10);
        *ms += fraction;
    }
    const std::string_view zone = text.substr(at);
    // A time with no zone is taken as UTC, the same as "Z".
    if (zone.empty() || zone == "Z" || zone == "+00:00") return ms;
    if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        int h = 0, m = 0;
        if (std::sscanf(std::string(zone.substr(1)).c_str(), "%2d:%2d", &h, &m) != 2)
            return std::nullopt;
        // The offset turns local time into UTC. "+02:00" subtracts 7,200,000 ms, and "-05:30" adds
        // (5 * 60 + 30) * 60,000 = 19,800,000 ms.
        const std::int64_t offset = (h * 60 + m) * 60'000;
        return zone[0] == '+' ? *ms - offset : *ms + offset;
    }
    // Any other tail, such as "+0200" without a colon, rejects the whole time.
    return std::nullopt;
}

// The query is joined with '&' when the endpoint already holds a '?'. Times are written by
// SidsTimestamp and form-encoded, so each ':' becomes "%3A". When no times are given, only
// `satellite=N` is asked for.
std::string FirstPageUrl(const std::string& endpoint, std::int64_t norad,
                         std::optional<std::int64_t> fromMs, std::optional<std::int64_t> toMs) {
    std::string url = endpoint;
    url += endpoint.find('?') == std::string::npos ? '?' : '&';
    url += "satellite=" + std::to_string(norad);
    if (fromMs) url += "&start=" + FormEncode(SidsTimestamp(*fromMs));
    if (toMs) url += "&end=" + FormEncode(SidsTimestamp(*toMs));
    return url;
}

std::optional<std::string> ReadTokenFile(const std::string& path, std::string& warning,
                                         std::string& error) {
    struct stat st {};
    // stat is called before reading, both to fail early on a missing file and to look at its
    // permission bits.
    if (::stat(path.c_str(), &st) != 0) {
        error = "the token file " + path + " cannot be read";
        return std::nullopt;
    }
    // Group or world read permission only raises a warning; the token is still read and returned.
    if (st.st_mode & (S_IRGRP | S_IROTH))
        warning = "the token file " + path +
                  " may be read by other users; chmod 600 it to keep the token yours";
    std::ifstream in(path);
    std::string token;
    std::getline(in, token);
    // Only the first line counts. Spaces, tabs and carriage returns are trimmed from both ends, so
    // a file with CRLF endings still gives the bare token, and a blank first line is reported as
    // empty.
    const auto begin = token.find_first_not_of(" \t\r");
    const auto end = token.find_last_not_of(" \t\r");
    token = begin == std::string::npos ? "" : token.substr(begin, end - begin + 1);
    if (token.empty()) {
        error = "the token file " + path + " holds no token";
        return std::nullopt;
    }
    return token;
}

FetchResult FetchSatnogs(Archive& archive, Outbox& outbox, HttpClient& http,
                         const FetchOptions& o) {
    FetchResult result;
    auto fromMs = o.fromMs;
    // With no explicit start, the fetch resumes from the remembered newest time minus overlapMs,
    // five minutes by default, so frames near that boundary are asked for again. archive.Add
    // reports those repeats as known frames. With nothing remembered, the first page has no start
    // at all.
    if (!fromMs) {
        if (const auto last = outbox.FetchedUpTo(o.norad, o.endpoint)) fromMs = *last - o.overlapMs;
    }
    std::string url = FirstPageUrl(o.endpoint, o.norad, fromMs, o.toMs);
    const std::vector<std::string> headers = {"Authorization: Token " + o.token};
    // Every address requested is kept here, so that a `next` link leading back to an earlier page
    // can be caught.
    std::set<std::string> seen;
    std::optional<std::int64_t> newest;
    int retries = 0;
    while (!url.empty()) {
        if (o.cancel && *o.cancel) {
            result.cancelled = true;
            result.error = "cancelled";
            return result;
        }
        seen.insert(url);
        const HttpReply reply = http.Get(url, headers);
        // On HTTP 429 the same page is asked for again after Retry-After, or after 60 s when the
        // server gives no Retry-After. These waits do not count against networkRetries.
        if (reply.status == 429) {
            const double wait = reply.retryAfterSeconds.value_or(60);
            if (o.onWait) o.onWait(wait);
            if (!Wait(wait, o.cancel)) {
                result.cancelled = true;
                result.error = "cancelled";
                return result;
            }
            continue;
        }
        // Status 0 means no answer, with the reason in reply.error. With networkRetries at 4,
        // repeated failures wait 2, 4, 8 and 16 s, and the fifth failure in a row ends the fetch.
        if (reply.status == 0 || reply.status >= 500) {
            const std::string why =
                reply.status == 0 ? reply.error : "HTTP " + std::to_string(reply.status);
            if (retries++ >= o.networkRetries) {
                result.error = url + ": " + why;
                return result;
            }
            const double wait = 1 << retries;
            if (o.onNote)
                o.onNote(why + "; trying again in " + std::to_string(1 << retries) + " s");
            if (!Wait(wait, o.cancel)) {
                result.cancelled = true;
                return result;
            }
            continue;
        }
        // Any answer resets the count, so networkRetries limits only failures that come one after
        // another.
        retries = 0;
        if (reply.status == 401 || reply.status == 403) {
            result.error = "SatNOGS DB refused the token (HTTP " + std::to_string(reply.status) +
                           "): give a valid API token of your SatNOGS DB account in "
                           "SATNOGS_DB_TOKEN or a --token-file";
            return result;
        }
        if (!reply.Ok()) {
            result.error =
                url + ": HTTP " + std::to_string(reply.status) + ": " + Shortened(reply.body);
            return result;
        }
        // Parsing with exceptions off gives a discarded value instead of throwing on a body that
        // is not JSON.
        nlohmann::json page = nlohmann::json::parse(reply.body, nullptr, false);
        if (page.is_discarded()) {
            result.error = url + ": the answer is not JSON: " + Shortened(reply.body);
            return result;
        }
        // A bare JSON array is taken as the frame list itself. An object must hold "results", and
        // a string "next" in it names the following page. A missing or null "next" ends the loop.
        const nlohmann::json* frames = &page;
        std::string next;
        if (page.is_object()) {
            frames = page.contains("results") ? &page["results"] : nullptr;
            if (page.contains("next") && page["next"].is_string()) next = page["next"];
        }
        if (!frames || !frames->is_array()) {
            result.error = url + ": the answer holds no list of frames";
            return result;
        }
        for (const auto& f : *frames) {
            ++result.progress.frames;
            const auto hex = f.value("frame", std::string());
            const auto bytes = HexBytes(hex);
            const auto time = ParseIsoMillis(f.value("timestamp", std::string()));
            if (!bytes || !time) {
                ++result.progress.badFrames;
                continue;
            }
            std::string observer = f.contains("observer") && f["observer"].is_string()
                                       ? f["observer"].get<std::string>()
                                       : std::string();
            // Frames with no observer name are archived as received by "SatNOGS DB".
            if (observer.empty()) observer = "SatNOGS DB";
            ReceivedFrame frame{*bytes, time, TimeSource::SatnogsLine};
            const AddOutcome added = archive.Add(frame, observer);
            if (added == AddOutcome::Failed) {
                result.error = archive.Error();
                return result;
            }
            ++(added == AddOutcome::New ? result.progress.newFrames : result.progress.knownFrames);
            // `newest` follows every frame that was archived, whether new or already known.
            if (!newest || *time > *newest) newest = time;
        }
        // Commit is called once per page, so each page's frames are stored before the next request
        // is made.
        if (!archive.Commit()) {
            result.error = archive.Error();
            return result;
        }
        ++result.progress.pages;
        if (o.onPage) o.onPage(result.progress);
        // A `next` address that was already requested ends the fetch with a note instead of a
        // loop.
        if (!next.empty() && seen.count(next)) {
            if (o.onNote)
                o.onNote("the API gave a page again (" + next + "); the fetch ends there");
            next.clear();
        }
        url = next;
    }
    // The remembered time is set only after the loop ends normally, and it only ever moves
    // forward. A fetch that fails or is cancelled partway leaves it unchanged, and so does an
    // explicit range older than the remembered time.
    if (newest) {
        const auto before = outbox.FetchedUpTo(o.norad, o.endpoint);
        if (!before || *newest > *before) outbox.SetFetchedUpTo(o.norad, o.endpoint, *newest);
    }
    result.ok = true;
    return result;
}

}  // namespace nimbra::share
