// The one order of capture files that the window and nimbra-cli both read a load in: ascending
// by full path, letter case ignored in every script ("Ärger" as "ärger"), so both name their
// outputs after the same last file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra {

// The key paths are compared by: the path's characters (UTF-8) with upper case folded to lower
// case. A byte that is not UTF-8 keeps a place of its own after every character.
std::u32string PathOrderKey(std::string_view path);

// The positions of `paths` in load order: ascending by the key of each one's absolute path;
// equal keys keep their given order.
std::vector<std::size_t> CaptureFileOrder(const std::vector<std::string>& paths);

// `paths` put in that order.
void SortCaptureFiles(std::vector<std::string>& paths);

}  // namespace nimbra
