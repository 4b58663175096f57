// Access tokens from a file: one a line, "TOKEN" or "TOKEN NAME" (the name only for the log);
// "#" starts a comment line. A request carries one as "Authorization: Token TOKEN".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace nimbra::server {

class Tokens {
  public:
    // Reads the file; false (with the reason in `error`) when it cannot be read or holds none.
    bool Load(const std::string& path, std::string& error);
    void Add(std::string token, std::string name) { tokens_[std::move(token)] = std::move(name); }
    bool Empty() const { return tokens_.empty(); }
    // The token's name ("" when it has none) when the header names a known token.
    std::optional<std::string> Check(const std::string* authorization) const;
    // The same for a bare token (the event stream's query, where a browser sends no header).
    std::optional<std::string> CheckToken(std::string_view token) const;

  private:
    std::unordered_map<std::string, std::string> tokens_;
};

}  // namespace nimbra::server
