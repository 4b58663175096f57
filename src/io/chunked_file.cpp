// POSIX reads of a file in chunks.
#include "io/chunked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace nimbra {

ChunkedFile::~ChunkedFile() {
    if (fd_ >= 0) ::close(fd_);
}

FileResult ChunkedFile::Open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return FileResult::Fail(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return FileResult::Fail(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return FileResult::Fail("is a folder");
    if (S_ISREG(st.st_mode)) {
        size_ = static_cast<std::size_t>(st.st_size);
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    // A small file needs no more than its size (a fresh page costs a fault, and here a clear).
    capacity_ = S_ISREG(st.st_mode) ? std::clamp<std::size_t>(size_, 4096, kChunk) : kChunk;
    buffer_.reset(new char[capacity_]);
    return FileResult::Ok();
}

std::string_view ChunkedFile::Next() {
    if (fd_ < 0) return {};
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.get(), capacity_);
        if (got > 0) return std::string_view(buffer_.get(), static_cast<std::size_t>(got));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error_ = std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return {};
    }
}

}  // namespace nimbra
