// The page's files, served only from the server's own folders: a request path names a file
// below one of them or nothing ("..", hidden names, links out of the folder are refused).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/http_server.h"

namespace nimbra::server {

// The file below `root` that `relative` names ("index.html", "js/page.js"), if it is a regular
// file that lies inside `root` once links are resolved; nothing for any other path.
std::optional<std::string> SafeFilePath(const std::string& root, std::string_view relative);

// A response with the file's bytes and its type by extension, or 404.
Response ServeFile(const std::string& root, std::string_view relative);

// The MIME type of a file name by its extension.
std::string ContentTypeOf(std::string_view name);

}  // namespace nimbra::server
