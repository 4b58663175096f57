// The mission server as one owned object: the mission, its API, the HTTP side and the webhook,
// started together and stopped with everything committed. main() runs one; tests run one on a
// loopback port of their own.
#pragma once

#include <memory>
#include <string>

#include "server/api.h"
#include "server/http_server.h"
#include "server/mission.h"
#include "server/webhook.h"

namespace nimbra::server {

struct ServerOptions {
    MissionOptions mission;
    ApiOptions api;
    HttpOptions http;
    std::string webhookUrl;
};

class Server {
  public:
    explicit Server(ServerOptions options) : options_(std::move(options)) {}
    ~Server();
    bool Start(std::string& error);
    int Port() const { return http_ ? http_->Port() : 0; }
    // Once a second: commits, the silence alert, and every 15th call a keep-alive to streams.
    void Tick();
    void Stop();

    Mission& GetMission() { return *mission_; }
    HttpServer& Http() { return *http_; }
    Webhook* GetWebhook() { return webhook_.get(); }

  private:
    ServerOptions options_;
    std::unique_ptr<Mission> mission_;
    std::unique_ptr<Webhook> webhook_;
    std::unique_ptr<Api> api_;
    std::unique_ptr<HttpServer> http_;
    int ticks_ = 0;
};

}  // namespace nimbra::server
