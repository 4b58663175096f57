// The routes and their handlers.
#include "server/api.h"

#include <charconv>

#include "server/iso_time.h"
#include "server/log.h"
#include "server/static_files.h"

namespace nimbra::server {
namespace {

// Wraps a body from the mission in a response marked no-store, so a browser asks afresh for
// telemetry on each request; status and content type keep Response's defaults.
Response Json(std::string body) {
    Response r;
    r.body = std::move(body);
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

// The whole text must be a decimal integer: from_chars accepts no leading blank or plus sign, and
// any leftover character rejects it. So "12a", " 12" and "+12" give nullopt, while "-3" gives -3
// and the caller checks the range. An absent or empty field also gives nullopt, which lets callers
// fall back on value_or.
std::optional<std::int64_t> Integer(const std::string* text) {
    if (!text || text->empty()) return std::nullopt;
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
    if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return v;
}

}  // namespace

// Both ends are optional: an absent or empty field leaves that end of `range` untouched. The first
// field that does not parse stops the loop, so a bad "from" is reported even when "to" is bad as
// well.
bool ParseRange(const FormFields& query, TimeRange& range, std::string& error) {
    for (const char* name : {"from", "to"}) {
        const std::string* text = FindField(query, name);
        if (!text || text->empty()) continue;
        const auto ms = ParseIsoMillis(*text);
        if (!ms) {
            error = std::string("Error: ") + name + " is not an ISO 8601 UTC time";
            return false;
        }
        (std::string_view(name) == "from" ? range.fromMs : range.toMs) = ms;
    }
    return true;
}

// A burst of 0 takes the per-second rate as the burst. The limiter reads options_ after it has
// been moved in, which works because options_ is declared before limiter_.
Api::Api(Mission& mission, ApiOptions options, RateLimiter::Clock clock)
    : mission_(mission),
      options_(std::move(options)),
      limiter_(options_.ratePerSecond,
               options_.rateBurst > 0 ? options_.rateBurst : options_.ratePerSecond,
               std::move(clock)) {}

// Reads are open when no read tokens are set. Otherwise the token may come in the Authorization
// header or in a "token" query field. When neither passes, the answer is a 401 with a
// WWW-Authenticate challenge.
std::optional<Response> Api::CheckRead(const Request& request) const {
    if (options_.readTokens.Empty()) return std::nullopt;
    if (options_.readTokens.Check(request.Header("authorization"))) return std::nullopt;
    if (const std::string* token = FindField(request.query, "token");
        token && options_.readTokens.CheckToken(*token))
        return std::nullopt;
    Response r = TextResponse(401, "Error: a read token is needed");
    r.headers.emplace_back("WWW-Authenticate", "Token");
    return r;
}

// The event stream takes the same read tokens as the JSON routes.
std::optional<Response> Api::CheckStream(const Request& request) const {
    return CheckRead(request);
}

// The read check runs before the handler, and a refusal takes the handler's place. `this` is
// captured, so the Api must outlive the routes it returns.
Handler Api::Read(std::function<Response(const Request&)> handler) {
    return [this, handler = std::move(handler)](const Request& request) {
        if (auto refused = CheckRead(request)) return *refused;
        return handler(request);
    };
}

// Ingest tokens, when they are set, are read only from the Authorization header; unlike reads,
// there is no query-field fallback.
Response Api::Ingest(const Request& request) {
    std::optional<std::string> tokenName;
    if (!options_.ingestTokens.Empty()) {
        tokenName = options_.ingestTokens.Check(request.Header("authorization"));
        if (!tokenName) {
            Response r = TextResponse(401, "Error: an ingest token is needed");
            r.headers.emplace_back("WWW-Authenticate", "Token");
            return r;
        }
    }
    // The query string's fields first, then the body's: a field in both takes the body's.
    FormFields fields = request.query;
    const std::string* type = request.Header("content-type");
    // The body is parsed as a form only when it has no Content-Type or a form-encoded one; for any
    // other type, only the query fields are used.
    if (!request.body.empty() &&
        (!type || type->starts_with("application/x-www-form-urlencoded"))) {
        FormFields body = ParseForm(request.body);
        fields.insert(fields.end(), body.begin(), body.end());
    }
    const ParsedSubmission parsed = ParseSubmission(fields);
    if (!parsed.submission) return TextResponse(400, parsed.error);
    // A station is known by its token when it has one, else by the name it sends.
    const std::string key =
        tokenName && !tokenName->empty() ? *tokenName : parsed.submission->source;
    // Only a submission that parses reaches the limiter. A positive wait refuses the frame with
    // 429 and passes the wait on in Retry-After.
    if (const std::int64_t wait = limiter_.Take(key); wait > 0) {
        Response r = TextResponse(429, "Error: too many frames from " + key);
        r.headers.emplace_back("Retry-After", std::to_string(wait));
        return r;
    }
    const IngestResult result = mission_.Ingest(*parsed.submission);
    if (result.status != 201) return TextResponse(result.status, result.error);
    // Success is a 201 with an empty body and no content type; Send leaves out the Content-Type
    // header in exactly this case.
    Response r;
    r.status = 201;
    r.contentType.clear();
    return r;
}

std::vector<Route> Api::Routes() {
    std::vector<Route> routes;
    // Both spellings are listed because Find compares exact paths and does not strip a trailing
    // slash.
    routes.push_back({"POST", "/api/telemetry/", [this](const Request& r) { return Ingest(r); }});
    routes.push_back({"POST", "/api/telemetry", [this](const Request& r) { return Ingest(r); }});
    routes.push_back({"GET", "/api/parameters",
                      Read([this](const Request&) { return Json(mission_.ParametersJson()); })});
    routes.push_back({"GET", "/api/latest",
                      Read([this](const Request&) { return Json(mission_.LatestJson()); })});
    // parameter must lie in 0 to kParameterCount - 1. A points value that is present but not a
    // number counts as absent and gets the default of 2000.
    routes.push_back({"GET", "/api/series", Read([this](const Request& r) {
                          const auto parameter = Integer(FindField(r.query, "parameter"));
                          if (!parameter || *parameter < 0 || *parameter >= kParameterCount)
                              return TextResponse(400,
                                                  "Error: parameter is not a parameter number");
                          TimeRange range;
                          std::string error;
                          if (!ParseRange(r.query, range, error)) return TextResponse(400, error);
                          auto points = Integer(FindField(r.query, "points")).value_or(2000);
                          if (points < 2 || points > 100000)
                              return TextResponse(400, "Error: points is not between 2 and 100000");
                          return Json(mission_.SeriesJson(static_cast<int>(*parameter), range,
                                                          static_cast<std::size_t>(points)));
                      })});
    routes.push_back({"GET", "/api/frames", Read([this](const Request& r) {
                          TimeRange range;
                          std::string error;
                          if (!ParseRange(r.query, range, error)) return TextResponse(400, error);
                          // Same rule for limit: it must be 1 to 20000, and it is 2000 when absent
                          // or not a number.
                          auto limit = Integer(FindField(r.query, "limit")).value_or(2000);
                          if (limit < 1 || limit > 20000)
                              return TextResponse(400, "Error: limit is not between 1 and 20000");
                          return Json(mission_.FramesJson(range, static_cast<std::size_t>(limit)));
                      })});
    routes.push_back({"GET", "/api/stations",
                      Read([this](const Request&) { return Json(mission_.StationsJson()); })});
    routes.push_back({"GET", "/api/pictures",
                      Read([this](const Request&) { return Json(mission_.PicturesJson()); })});
    // Names have the form "<id>.jpg": "12.jpg" is cut to "12" and asks for picture 12. "-1.jpg",
    // "x.jpg", a name without the suffix, or an id the mission lacks all answer 404.
    routes.push_back({"GET", "/api/pictures/*", Read([this](const Request& r) {
                          std::string name = r.path.substr(std::string("/api/pictures/").size());
                          if (!name.ends_with(".jpg")) return TextResponse(404, "Error: not found");
                          name.resize(name.size() - 4);
                          const auto id = Integer(&name);
                          if (!id || *id < 0) return TextResponse(404, "Error: not found");
                          auto jpeg = mission_.PictureJpeg(static_cast<std::size_t>(*id));
                          if (!jpeg) return TextResponse(404, "Error: not found");
                          Response resp;
                          resp.contentType = "image/jpeg";
                          resp.body = std::move(*jpeg);
                          resp.headers.emplace_back("Cache-Control", "no-cache");
                          return resp;
                      })});
    // One entry per CSV export. `name` points to a string literal, so the pointer captured in the
    // handler stays valid.
    struct Export {
        const char* path;
        Group group;
        const char* name;
    };
    for (const Export& e : {Export{"/api/export/wod.csv", Group::Wod, "wod"},
                            Export{"/api/export/beacon.csv", Group::Beacon, "beacon"}}) {
        routes.push_back(
            {"GET", e.path, Read([this, group = e.group, name = e.name](const Request& r) {
                 TimeRange range;
                 std::string error;
                 if (!ParseRange(r.query, range, error)) return TextResponse(400, error);
                 auto csv = mission_.ExportCsv(group, range);
                 if (!csv) return TextResponse(500, "Error: the archive could not be read");
                 Response resp;
                 // The download gets a name such as nimbra_wod.csv.
                 resp.contentType = "text/csv; charset=iso-8859-1";
                 resp.body = std::move(*csv);
                 resp.headers.emplace_back(
                     "Content-Disposition",
                     std::string("attachment; filename=\"nimbra_") + name + ".csv\"");
                 return resp;
             })});
    }
    // substr(8) drops "/charts/", so "/charts/dygraph.min.js" serves dygraph.min.js from
    // chartsFolder; the file routes need no read token.
    routes.push_back({"GET", "/charts/*", [this](const Request& r) {
                          return ServeFile(options_.chartsFolder, r.path.substr(8));
                      }});
    routes.push_back({"GET", "/", [this](const Request&) {
                          return ServeFile(options_.webFolder, "index.html");
                      }});
    // Catch-all: any other GET path, including an unknown /api/ path, is served from webFolder
    // without its leading slash.
    routes.push_back({"GET", "/*", [this](const Request& r) {
                          return ServeFile(options_.webFolder, r.path.substr(1));
                      }});
    return routes;
}

}  // namespace nimbra::server
