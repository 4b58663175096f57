// A file read forward in chunks into one buffer that is used again for each chunk: reading a
// file of any size costs a fixed, small amount of memory and no mapping, so the process's
// page tables stay as they are while it reads.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "io/file_io.h"

namespace nimbra {

class ChunkedFile {
  public:
    // Below malloc's threshold for mapping memory of its own: the buffer's memory is used
    // again from one file to the next rather than taken fresh, and a chunk stays in the core's
    // cache while it is parsed.
    static constexpr std::size_t kChunk = std::size_t{64} << 10;

    ChunkedFile() = default;
    ~ChunkedFile();
    ChunkedFile(const ChunkedFile&) = delete;
    ChunkedFile& operator=(const ChunkedFile&) = delete;

    // A folder, a missing or unreadable file gives ok == false.
    FileResult Open(const std::string& path);
    // The file's size when it was opened (0 for a pipe).
    std::size_t Size() const { return size_; }
    // The next chunk, valid until the next call; empty at the end. A read error ends the file
    // and Error() says why.
    std::string_view Next();
    const std::string& Error() const { return error_; }

  private:
    int fd_ = -1;
    std::size_t size_ = 0;
    std::unique_ptr<char[]> buffer_;  // left uninitialised: each read fills what it returns
    std::size_t capacity_ = 0;
    std::string error_;
};

}  // namespace nimbra
