// Requests, bodies and event streams over libmicrohttpd.
#include "server/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace nimbra::server {

// Per-request state, kept in MHD's context pointer across the calls OnRequest receives for one
// request; OnCompleted deletes it.
struct HttpServer::Exchange {
    Request request;
    std::size_t declared = 0;
    bool tooLarge = false;
};

// One event-stream connection. `pending` is the text being sent and `offset` how much of it has
// gone; `pingsSeen` is compared with the server's ping count to decide whether a keep-alive is
// owed.
struct HttpServer::Stream {
    HttpServer* server = nullptr;
    MHD_Connection* connection = nullptr;
    std::int64_t lastId = 0;
    std::string pending;
    std::size_t offset = 0;
    std::uint64_t pingsSeen = 0;
};

namespace {

// Bridges libmicrohttpd's C callback to the server passed as cls in Start. A false result becomes
// MHD_NO.
MHD_Result AccessHandler(void* cls, MHD_Connection* connection, const char* url, const char* method,
                         const char* /*version*/, const char* uploadData, std::size_t* uploadSize,
                         void** context) {
    return static_cast<HttpServer*>(cls)->OnRequest(connection, url, method, uploadData, uploadSize,
                                                    context)
               ? MHD_YES
               : MHD_NO;
}

void Completed(void* cls, MHD_Connection* /*connection*/, void** context,
               MHD_RequestTerminationCode /*code*/) {
    static_cast<HttpServer*>(cls)->OnCompleted(context);
}

// MHD pulls stream bytes through here. The position is ignored because ReadStream keeps its own
// offset.
ssize_t StreamReader(void* cls, std::uint64_t pos, char* buf, std::size_t max) {
    auto* stream = static_cast<HttpServer::Stream*>(cls);
    return stream->server->ReadStream(*stream, pos, buf, max);
}

void StreamFree(void* cls) {
    auto* stream = static_cast<HttpServer::Stream*>(cls);
    stream->server->FreeStream(stream);
}

// Header names are lowercased so handlers can look them up as "authorization" or "content-length".
// emplace keeps the first value of a repeated header.
MHD_Result CollectHeader(void* cls, MHD_ValueKind /*kind*/, const char* key, const char* value) {
    auto& headers = *static_cast<std::map<std::string, std::string>*>(cls);
    std::string name = key ? key : "";
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    headers.emplace(std::move(name), value ? value : "");
    return MHD_YES;
}

// Capped at 64 fields, the same default as ParseForm.
MHD_Result CollectArgument(void* cls, MHD_ValueKind /*kind*/, const char* key, const char* value) {
    auto& fields = *static_cast<FormFields*>(cls);
    if (fields.size() < 64) fields.emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
}

std::string PeerOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return {};
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* addr = info->client_addr;
    if (addr->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, text,
                  sizeof text);
    else if (addr->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr, text,
                  sizeof text);
    return text;
}

}  // namespace

Response TextResponse(int status, std::string text) {
    Response r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = std::move(text);
    return r;
}

HttpServer::HttpServer(HttpOptions options, std::vector<Route> routes, EventLog& events,
                       std::string eventsPath,
                       std::function<std::optional<Response>(const Request&)> allowStream)
    : options_(std::move(options)),
      routes_(std::move(routes)),
      events_(events),
      eventsPath_(std::move(eventsPath)),
      allowStream_(std::move(allowStream)) {}

HttpServer::~HttpServer() {
    Stop();
}

// Only the first address from getaddrinfo is used. With port 0 the system picks the port, and
// port_ takes the real one from the daemon afterwards.
bool HttpServer::Start(std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(options_.port);
    if (const int rc = getaddrinfo(options_.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        error = options_.host + ": " + gai_strerror(rc);
        return false;
    }
    sockaddr_storage address{};
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    const bool ipv6 = found->ai_family == AF_INET6;
    freeaddrinfo(found);

    // No library log: a viewer closing its page is no error worth a journal line.
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
    // MHD_ALLOW_SUSPEND_RESUME lets ReadStream park idle streams. The IPv6 flag is added only when
    // the host resolved to an IPv6 address.
    if (ipv6) flags |= MHD_USE_IPv6;
    // A thread count of 0 is raised to 1. The completion hook frees each request's Exchange.
    daemon_ = MHD_start_daemon(
        flags, static_cast<std::uint16_t>(options_.port), nullptr, nullptr, &AccessHandler, this,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address), MHD_OPTION_THREAD_POOL_SIZE,
        std::max(1u, options_.threads), MHD_OPTION_CONNECTION_LIMIT, options_.maxConnections,
        MHD_OPTION_CONNECTION_TIMEOUT, options_.timeoutSeconds, MHD_OPTION_LISTEN_BACKLOG_SIZE,
        1024u, MHD_OPTION_NOTIFY_COMPLETED, &Completed, this, MHD_OPTION_END);
    if (!daemon_) {
        error = options_.host + ":" + port + ": cannot listen (" + std::strerror(errno) + ")";
        return false;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info ? info->port : options_.port;
    return true;
}

// stopping_ is set and suspended streams are resumed before the daemon stops. Their readers then
// run once more, see stopping_ and end the stream.
void HttpServer::Stop() {
    if (!daemon_) return;
    {
        std::lock_guard lock(streamsMutex_);
        stopping_ = true;
        for (Stream* s : waiting_)
            MHD_resume_connection(s->connection);
        waiting_.clear();
    }
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
}

// Resumes every waiting stream so that ReadStream looks for new events. With `ping`, a stream that
// finds no events sends a ": ping" line instead of suspending again.
void HttpServer::WakeStreams(bool ping) {
    std::lock_guard lock(streamsMutex_);
    if (ping) ++pings_;
    for (Stream* s : waiting_)
        MHD_resume_connection(s->connection);
    waiting_.clear();
}

std::size_t HttpServer::OpenStreams() const {
    std::lock_guard lock(streamsMutex_);
    return streams_.size();
}

const Route* HttpServer::Find(const std::string& method, const std::string& path) const {
    const Route* methodMismatch = nullptr;
    for (const Route& r : routes_) {
        const bool prefix = r.path.size() >= 2 && r.path.ends_with("/*");
        const bool match =
            prefix ? path.compare(0, r.path.size() - 1, r.path, 0, r.path.size() - 1) == 0
                   : path == r.path;
        if (!match) continue;
        if (r.method == method || (r.method == "GET" && method == "HEAD")) return &r;
        methodMismatch = &r;
    }
    (void)methodMismatch;
    return nullptr;
}

// MHD calls this first with headers only and no context yet, then once per body chunk with a
// non-zero size, and last with size 0 to get the answer.
int HttpServer::OnRequest(MHD_Connection* connection, const char* url, const char* method,
                          const char* uploadData, std::size_t* uploadSize, void** context) {
    auto* exchange = static_cast<Exchange*>(*context);
    if (!exchange) {
        exchange = new Exchange;
        *context = exchange;
        Request& r = exchange->request;
        r.method = method ? method : "";
        r.path = url ? url : "";
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &CollectHeader, &r.headers);
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &CollectArgument, &r.query);
        r.peer = PeerOf(connection);
        if (const std::string* length = r.Header("content-length")) {
            // Refused before a byte of the body is read.
            char* end = nullptr;
            // A Content-Length that is not a number parses as 0 and passes; the running total
            // below still bounds the body.
            const unsigned long long n = std::strtoull(length->c_str(), &end, 10);
            if (n > options_.maxBody)
                return Send(connection,
                            TextResponse(413, "Error: the body is larger than " +
                                                  std::to_string(options_.maxBody) + " bytes"));
        }
        return 1;
    }
    if (*uploadSize != 0) {
        std::string& body = exchange->request.body;
        // Past the limit the body is dropped but later chunks are still taken, so the final call
        // can answer 413. With maxBody 1000, chunks of 600 and 600 trip it on the second chunk.
        if (exchange->tooLarge || body.size() + *uploadSize > options_.maxBody) {
            exchange->tooLarge = true;
            body.clear();
        } else {
            body.append(uploadData, *uploadSize);
        }
        *uploadSize = 0;
        return 1;
    }
    if (exchange->tooLarge)
        return Send(connection, TextResponse(413, "Error: the body is larger than " +
                                                      std::to_string(options_.maxBody) + " bytes"));
    const Request& request = exchange->request;
    // The event stream bypasses the route table and opens only for GET. The stream check, when one
    // is set, may refuse it with its own response.
    if (request.path == eventsPath_ && (request.method == "GET")) {
        if (allowStream_) {
            if (auto refused = allowStream_(request)) return Send(connection, *refused);
        }
        return StartStream(connection, request);
    }
    const Route* route = Find(request.method, request.path);
    if (!route) return Send(connection, TextResponse(404, "Error: not found"));
    Response response;
    // A handler's exception becomes a 500 that carries its message.
    try {
        response = route->handler(request);
    } catch (const std::exception& e) {
        response = TextResponse(500, std::string("Error: ") + e.what());
    }
    // HEAD runs the GET handler and sends its status and headers without the body.
    if (request.method == "HEAD") response.body.clear();
    return Send(connection, response);
}

void HttpServer::OnCompleted(void** context) {
    delete static_cast<Exchange*>(*context);
    *context = nullptr;
}

// With MUST_COPY, MHD copies the body, so the local MHD response can be destroyed right after
// queueing. Content-Type is left out only for an empty 201.
int HttpServer::Send(MHD_Connection* connection, const Response& response) {
    MHD_Response* r = MHD_create_response_from_buffer(
        response.body.size(), const_cast<char*>(response.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!r) return 0;
    if (!response.body.empty() || response.status != 201)
        MHD_add_response_header(r, "Content-Type", response.contentType.c_str());
    MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
    for (const auto& [name, value] : response.headers)
        MHD_add_response_header(r, name.c_str(), value.c_str());
    const MHD_Result rc = MHD_queue_response(connection, static_cast<unsigned>(response.status), r);
    MHD_destroy_response(r);
    return rc == MHD_YES ? 1 : 0;
}

int HttpServer::StartStream(MHD_Connection* connection, const Request& request) {
    auto* stream = new Stream;
    stream->server = this;
    stream->connection = connection;
    // A client that comes back names the last event it saw; a new one starts from now.
    stream->lastId = events_.LastId();
    // Last-Event-ID must be a whole non-negative decimal; "12x" or "-1" keeps the current id.
    if (const std::string* last = request.Header("last-event-id")) {
        char* end = nullptr;
        const long long id = std::strtoll(last->c_str(), &end, 10);
        if (end && *end == '\0' && !last->empty() && id >= 0) stream->lastId = id;
    }
    // The retry field asks the browser to reconnect after 2000 ms.
    stream->pending = "retry: 2000\n\n";
    {
        std::lock_guard lock(streamsMutex_);
        // This is checked under the lock Stop takes, so no stream is registered after Stop has
        // resumed the waiting ones.
        if (stopping_) {
            delete stream;
            return Send(connection, TextResponse(503, "Error: the server is stopping"));
        }
        streams_.insert(stream);
        // Taking the current ping count means a new stream does not send a ping before its first
        // wake.
        stream->pingsSeen = pings_;
    }
    MHD_Response* r = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, &StreamReader,
                                                        stream, &StreamFree);
    if (!r) {
        FreeStream(stream);
        return 0;
    }
    MHD_add_response_header(r, "Content-Type", "text/event-stream");
    MHD_add_response_header(r, "Cache-Control", "no-cache");
    MHD_add_response_header(r, "X-Accel-Buffering", "no");  // nginx passes events on at once
    const MHD_Result rc = MHD_queue_response(connection, MHD_HTTP_OK, r);
    MHD_destroy_response(r);
    return rc == MHD_YES ? 1 : 0;
}

// `pending` is refilled only once all of it has been sent, with at most 64 events per refill. The
// reset event comes first, ahead of the newer events.
long HttpServer::ReadStream(Stream& stream, std::uint64_t /*pos*/, char* buf, std::size_t max) {
    if (stream.offset >= stream.pending.size()) {
        stream.pending.clear();
        stream.offset = 0;
        std::lock_guard lock(streamsMutex_);
        if (stopping_) return MHD_CONTENT_READER_END_OF_STREAM;
        bool gap = false;
        const std::vector<Event> events = events_.Since(stream.lastId, 64, gap);
        // Events older than the ring holds are gone: the page reads the state afresh.
        if (gap) stream.pending += "event: reset\ndata: {}\n\n";
        for (const Event& e : events) {
            stream.pending +=
                "id: " + std::to_string(e.id) + "\nevent: " + e.type + "\ndata: " + e.data + "\n\n";
            stream.lastId = e.id;
        }
        if (stream.pending.empty() && stream.pingsSeen != pings_) {
            stream.pending = ": ping\n\n";
            stream.pingsSeen = pings_;
        }
        // Since, this check and the insert into waiting_ all run under streamsMutex_, which
        // WakeStreams also takes. An event published in the meantime makes its wake wait for this
        // lock and then resume the stream, so the event is not missed.
        if (stream.pending.empty()) {
            // Nothing to send: the connection waits outside the event loop until woken.
            waiting_.insert(&stream);
            MHD_suspend_connection(stream.connection);
            return 0;
        }
    }
    // Copies what fits in MHD's buffer; the rest waits for the next call.
    const std::size_t n = std::min(max, stream.pending.size() - stream.offset);
    std::memcpy(buf, stream.pending.data() + stream.offset, n);
    stream.offset += n;
    return static_cast<long>(n);
}

// The stream is removed from both sets before it is deleted, so Stop and WakeStreams never resume
// a freed stream.
void HttpServer::FreeStream(Stream* stream) {
    {
        std::lock_guard lock(streamsMutex_);
        streams_.erase(stream);
        waiting_.erase(stream);
    }
    delete stream;
}

}  // namespace nimbra::server
