// The server's log: one line per event on standard error, with the journal's priority prefix
// ("<6>") when standard error is the journal, so that journald keeps each line's level.
#pragma once

#include <string>

namespace nimbra::server {

void LogInfo(const std::string& text);
void LogWarning(const std::string& text);
void LogError(const std::string& text);

}  // namespace nimbra::server
