// POSIX mapping of a file read once; madvise gives passed pages back.
#include "io/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace nimbra {

// Only a mapping is undone here; bytes read into `copy_` go with the string.
MappedFile::~MappedFile() {
    if (map_) ::munmap(map_, size_);
}

FileResult MappedFile::Open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileResult::Fail(std::strerror(errno));
    struct stat st {};
    // Only non-empty regular files are mapped; mmap refuses a zero length, and pipes cannot be
    // mapped.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    if (regular) {
        void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE,
                         fd, 0);
        if (p != MAP_FAILED) {
            ::close(fd);
            map_ = p;
            size_ = static_cast<std::size_t>(st.st_size);
            ::madvise(map_, size_, MADV_SEQUENTIAL);
            bytes_ = std::string_view(static_cast<const char*>(map_), size_);
            return FileResult::Ok();
        }
    }
    ::close(fd);
    // Reads the whole file instead; `bytes_` views `copy_`, which ReadWholeFile leaves empty on
    // failure.
    FileResult result = ReadWholeFile(path, copy_);
    bytes_ = copy_;
    return result;
}

void MappedFile::Release(std::size_t from, std::size_t to) {
    // Copied bytes are kept whole; there is nothing to give back.
    if (!map_) return;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Whole pages inside the range only: a page shared with bytes still needed stays.
    const std::size_t first = (from + page - 1) / page * page;
    // With 4096-byte pages, from 100 and to 10000, first is 4096 and last is 8192, so one page is
    // released. A range inside one page releases nothing.
    const std::size_t last = std::min(to, size_) / page * page;
    if (first < last) ::madvise(static_cast<char*>(map_) + first, last - first, MADV_DONTNEED);
}

}  // namespace nimbra
