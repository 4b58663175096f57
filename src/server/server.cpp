// Starting and stopping the server's parts in order.
#include "server/server.h"

#include "server/log.h"

namespace nimbra::server {

// Runs Stop so the HTTP side halts and the mission commits even when the owner never called Stop.
// Stop checks each member for null, so it also copes with a Start that failed part way.
Server::~Server() {
    Stop();
}

bool Server::Start(std::string& error) {
    mission_ = Mission::Open(options_.mission, error);
    if (!mission_) return false;
    if (!options_.webhookUrl.empty()) {
        webhook_ = std::make_unique<Webhook>(options_.webhookUrl);
        // The alert callback holds a raw pointer to the webhook, which the Server owns through
        // webhook_.
        mission_->OnAlert([hook = webhook_.get()](const std::string& json) { hook->Send(json); });
    }
    api_ = std::make_unique<Api>(*mission_, options_.api);
    http_ = std::make_unique<HttpServer>(
        options_.http, api_->Routes(), mission_->Events(), "/api/events",
        [api = api_.get()](const Request& r) { return api->CheckStream(r); });
    // Every published event wakes the streams with false, while Tick's periodic keep-alive passes
    // true.
    mission_->Events().OnPublish([http = http_.get()] { http->WakeStreams(false); });
    if (!http_->Start(error)) {
        // On a failed start the publish hook is cleared, so the mission keeps no callback into an
        // HTTP server that never ran.
        mission_->Events().OnPublish({});
        return false;
    }
    LogInfo("serving " + mission_->ArchivePath() + " on http://" + options_.http.host + ":" +
            std::to_string(http_->Port()) + "/");
    return true;
}

void Server::Tick() {
    if (!mission_) return;
    mission_->Tick();
    // ticks_ counts calls. At one call a second, calls 15, 30, 45 and so on send a keep-alive, one
    // every 15 seconds.
    if (http_ && ++ticks_ % 15 == 0) http_->WakeStreams(true);
}

void Server::Stop() {
    if (http_) http_->Stop();
    if (mission_) {
        // The hook is cleared after the HTTP side stops and before the commit, so an event
        // published later does not reach the stopped server.
        mission_->Events().OnPublish({});
        mission_->Commit();
    }
    webhook_.reset();
}

}  // namespace nimbra::server
