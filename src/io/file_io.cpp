// POSIX file access: one read() loop into a pre-sized buffer, and write-to-temp-then-rename.
#include "io/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace nimbra {
namespace {

std::string ErrnoText(int err) {
    return std::strerror(err);
}

// Writes all of `bytes`, resuming after short writes and EINTR.
bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

FileResult ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileResult::Fail(ErrnoText(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return FileResult::Fail(ErrnoText(err));
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return FileResult::Fail("is a folder");
    }
    try {
        if (S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
        char chunk[1 << 16];
        for (;;) {
            ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0) {
                if (errno == EINTR) continue;
                int err = errno;
                ::close(fd);
                bytes.clear();
                return FileResult::Fail(ErrnoText(err));
            }
            if (n == 0) break;
            bytes.append(chunk, static_cast<size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        ::close(fd);
        bytes.clear();
        bytes.shrink_to_fit();
        return FileResult::Fail("file too large for memory");
    }
    ::close(fd);
    return FileResult::Ok();
}

FileResult WriteFileAtomically(const std::string& path, std::string_view bytes) {
    if (path.empty()) return FileResult::Fail("empty file name");
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return FileResult::Fail("is a folder");

    // The temporary file lies in the target's folder so the rename stays on one file system.
    static std::atomic<unsigned> serial{0};
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tmp = FolderOf(path) + "/.nimbra-" + std::to_string(::getpid()) + "-" +
              std::to_string(serial++) + ".tmp";
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return FileResult::Fail(ErrnoText(errno));

    bool ok = WriteAll(fd, bytes);
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) {
        // Keep the mode of the file being replaced, as a plain overwrite would.
        if (::stat(path.c_str(), &st) == 0) ::chmod(tmp.c_str(), st.st_mode & 07777);
        if (::rename(tmp.c_str(), path.c_str()) != 0) {
            ok = false;
            err = errno;
        }
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return FileResult::Fail(ErrnoText(err));
    }
    return FileResult::Ok();
}

}  // namespace nimbra
