// A capture file's bytes for one pass through them, mapped rather than copied, with the pages
// already passed given back, so reading a file of any size costs little memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "io/file_io.h"

namespace nimbra {

class MappedFile {
  public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps `path`; what cannot be mapped (a pipe, an empty file) is read into memory instead.
    FileResult Open(const std::string& path);
    std::string_view Bytes() const { return bytes_; }

    // The bytes in [from, to) are not needed for a while: their pages leave this process's
    // memory and are read from the file again if touched.
    void Release(std::size_t from, std::size_t to);

  private:
    void* map_ = nullptr;
    std::size_t size_ = 0;
    std::string copy_;  // the bytes when the file could not be mapped
    std::string_view bytes_;
};

}  // namespace nimbra
