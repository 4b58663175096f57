// The HTTP side of the server over libmicrohttpd: its epoll threads answer every request from a
// table of routes, bodies are capped before they are read, and event streams wait suspended
// (no thread per stream) until the event log has something new for them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "server/event_log.h"
#include "server/form_parser.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace nimbra::server {

struct Request {
    std::string method;
    std::string path;  // without the query string, as sent (percent-escapes kept)
    FormFields query;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string peer;  // the client's address

    const std::string* Header(const std::string& lowerName) const {
        const auto it = headers.find(lowerName);
        return it == headers.end() ? nullptr : &it->second;
    }
};

struct Response {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

Response TextResponse(int status, std::string text);

using Handler = std::function<Response(const Request&)>;

struct Route {
    std::string method;  // "GET", "POST"
    std::string path;    // exact, or a prefix when it ends with "/*" (the star not matched)
    Handler handler;
};

struct HttpOptions {
    std::string host = "127.0.0.1";
    int port = 8073;              // 0: any free port (Port() says which)
    unsigned threads = 2;         // epoll threads answering requests
    std::size_t maxBody = 65536;  // larger bodies are 413
    unsigned maxConnections = 4096;
    unsigned timeoutSeconds = 60;  // idle connections (event streams excepted)
};

class HttpServer {
  public:
    // `events` feeds the event streams at `eventsPath`; `allowStream` decides whether a
    // request may open one (a response to send otherwise).
    HttpServer(HttpOptions options, std::vector<Route> routes, EventLog& events,
               std::string eventsPath,
               std::function<std::optional<Response>(const Request&)> allowStream = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    bool Start(std::string& error);
    int Port() const { return port_; }
    // Ends every event stream and closes the listening socket; requests under way finish.
    void Stop();
    // Wakes every waiting event stream (after new events, and now and then for a keep-alive
    // comment that finds streams whose client has gone).
    void WakeStreams(bool ping);
    std::size_t OpenStreams() const;

    // For libmicrohttpd's callbacks.
    struct Stream;
    struct Exchange;
    int OnRequest(MHD_Connection* connection, const char* url, const char* method,
                  const char* uploadData, std::size_t* uploadSize, void** context);
    void OnCompleted(void** context);
    long ReadStream(Stream& stream, std::uint64_t pos, char* buf, std::size_t max);
    void FreeStream(Stream* stream);

  private:
    const Route* Find(const std::string& method, const std::string& path) const;
    int Send(MHD_Connection* connection, const Response& response);
    int StartStream(MHD_Connection* connection, const Request& request);

    HttpOptions options_;
    std::vector<Route> routes_;
    EventLog& events_;
    std::string eventsPath_;
    std::function<std::optional<Response>(const Request&)> allowStream_;
    MHD_Daemon* daemon_ = nullptr;
    int port_ = 0;
    mutable std::mutex streamsMutex_;
    std::set<Stream*> streams_;  // open
    std::set<Stream*> waiting_;  // suspended until woken
    bool stopping_ = false;
    std::uint64_t pings_ = 0;
};

}  // namespace nimbra::server
