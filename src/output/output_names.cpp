// Output names and the status texts every export reports.
#include "output/exports.h"

namespace nimbra {

std::string OutputBase(const std::string& currentFile) {
    // Only the file name is cut: a dot in a folder name ("data.old", ".cache") must not move
    // the outputs out of the capture's own folder.
    const auto slash = currentFile.find_last_of('/');
    const auto nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = currentFile.find('.', nameStart);
    return dot == std::string::npos ? currentFile : currentFile.substr(0, dot);
}

std::string WrittenText(const std::string& path) {
    return path + " has been written";
}

std::string NotWrittenText(const std::string& path, const std::string& why) {
    return path + " could not be written (" + why + ")";
}

}  // namespace nimbra
