// Log lines on standard error.
#include "server/log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace nimbra::server {
namespace {

void Write(int priority, const char* level, const std::string& text) {
    static std::mutex mutex;
    // systemd sets JOURNAL_STREAM when standard error is connected to the journal.
    static const bool journal = std::getenv("JOURNAL_STREAM") != nullptr;
    std::lock_guard lock(mutex);
    if (journal)
        std::fprintf(stderr, "<%d>%s\n", priority, text.c_str());
    else
        std::fprintf(stderr, "nimbra-server: %s%s\n", level, text.c_str());
    std::fflush(stderr);
}

}  // namespace

void LogInfo(const std::string& text) {
    Write(6, "", text);
}
void LogWarning(const std::string& text) {
    Write(4, "warning: ", text);
}
void LogError(const std::string& text) {
    Write(3, "error: ", text);
}

}  // namespace nimbra::server
