// The server's routes, as one table: SiDS ingest, the team's JSON API, the CSV exports, the
// pictures and the page's files. Each handler reads the request and asks the mission.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/http_server.h"
#include "server/mission.h"
#include "server/rate_limiter.h"
#include "server/tokens.h"

namespace nimbra::server {

struct ApiOptions {
    Tokens ingestTokens;       // empty: anyone may post
    Tokens readTokens;         // empty: anyone may read
    double ratePerSecond = 0;  // per station (0: no limit)
    double rateBurst = 0;
    std::string webFolder;     // the page's files
    std::string chartsFolder;  // Debian's dygraphs
};

class Api {
  public:
    Api(Mission& mission, ApiOptions options, RateLimiter::Clock clock = {});
    std::vector<Route> Routes();
    // Whether a request may open the event stream (a refusal to send otherwise).
    std::optional<Response> CheckStream(const Request& request) const;

    Response Ingest(const Request& request);

  private:
    std::optional<Response> CheckRead(const Request& request) const;
    Handler Read(std::function<Response(const Request&)> handler);

    Mission& mission_;
    ApiOptions options_;
    RateLimiter limiter_;
};

// A time range from the query's "from" and "to" (ISO 8601); `error` names the field that is
// not a time.
bool ParseRange(const FormFields& query, TimeRange& range, std::string& error);

}  // namespace nimbra::server
