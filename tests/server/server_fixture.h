// A mission server of the test's own on a loopback port chosen by the system, over a fresh
// archive, with frames to post.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "http_client.h"
#include "server/iso_time.h"
#include "server/server.h"
#include "test_support.h"

namespace nimbra::test {

inline constexpr std::int64_t kNoon = 1797109440000;  // 2026-12-12T21:04:00Z

// A beacon frame whose bytes start at `seed` (its Beacon Count, parameter 0, follows them).
inline std::string BeaconFrame(int seed) {
    std::string f(38, '\0');
    for (int i = 0; i < 38; ++i)
        f[static_cast<std::size_t>(i)] = static_cast<char>(seed + i);
    return f;
}

// An image frame carrying chunk `number` with its 128 bytes.
inline std::string ImageFrame(int number, const std::string& data) {
    std::string f(138, '\0');
    f[4] = static_cast<char>(number >> 8);
    f[5] = static_cast<char>(number & 0xFF);
    f.replace(6, std::min<std::size_t>(data.size(), 128), data.substr(0, 128));
    return f;
}

// The form a station posts for one frame.
inline std::string SidsForm(const std::string& frame, const std::string& source,
                            const std::string& timestamp, const std::string& norad = "99999") {
    return "noradID=" + norad + "&source=" + source + "&timestamp=" + timestamp +
           "&frame=" + ToHex(frame) + "&locator=longLat&longitude=8.95564E&latitude=49.73145N" +
           "&version=1.0";
}

class ServerTest : public ::testing::Test {
  protected:
    void StartServer(server::ServerOptions options = {}) {
        options.mission.archivePath = dir_ / "archive.sqlite";
        options.http.host = "127.0.0.1";
        options.http.port = 0;
        if (options.api.webFolder.empty()) {
            std::filesystem::create_directories(dir_ / "web");
            WriteFile(dir_ / "web/index.html", "<!doctype html><title>page</title>");
            WriteFile(dir_ / "secret.txt", "secret");
            options.api.webFolder = dir_ / "web";
        }
        server_ = std::make_unique<server::Server>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(error)) << error;
        ASSERT_GT(server_->Port(), 0);
    }
    void TearDown() override {
        if (server_) server_->Stop();
    }
    HttpReply Get(const std::string& target, const std::string& headers = {}) {
        HttpConnection c(server_->Port());
        return c.Request("GET", target, {}, headers);
    }
    HttpReply Post(const std::string& body, const std::string& target = "/api/telemetry/",
                   const std::string& headers = {}) {
        HttpConnection c(server_->Port());
        return c.Request("POST", target, body, headers);
    }

    TempDir dir_;
    std::unique_ptr<server::Server> server_;
};

}  // namespace nimbra::test
