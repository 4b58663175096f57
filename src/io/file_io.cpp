// POSIX file access: one read() loop into a pre-sized buffer, and write-to-temp-then-rename
// with the file synced before the rename and its folder after.
#include "io/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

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

// Makes a rename in `folder` last: without it a power cut can undo the new name. The file is
// in place already, so a failure here is not reported (some file systems cannot sync folders).
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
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

AtomicFileWriter::AtomicFileWriter(std::string path) : path_(std::move(path)) {
    struct stat st {};
    if (path_.empty()) {
        failure_ = "empty file name";
        return;
    }
    if (::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        failure_ = "is a folder";
        return;
    }
    // The temporary file lies in the target's folder so the rename stays on one file system.
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        tmp_ = FolderOf(path_) + "/.nimbra-" + std::to_string(::getpid()) + "-" +
               std::to_string(serial++) + ".tmp";
        fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        error_ = errno;
        tmp_.clear();
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (!tmp_.empty()) ::unlink(tmp_.c_str());
}

void AtomicFileWriter::Write(std::string_view bytes) {
    if (fd_ < 0 || error_ != 0) return;
    if (!WriteAll(fd_, bytes)) error_ = errno;
}

FileResult AtomicFileWriter::Commit() {
    if (!failure_.empty()) return FileResult::Fail(failure_);
    if (fd_ >= 0) {
        // The bytes reach the disk before the name does: a power cut after the rename must not
        // leave an empty file in the place of the old one.
        if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
        if (::close(fd_) != 0 && error_ == 0) error_ = errno;
        fd_ = -1;
    }
    if (error_ == 0 && !tmp_.empty()) {
        // Keep the mode of the file being replaced, as a plain overwrite would.
        struct stat st {};
        if (::stat(path_.c_str(), &st) == 0) ::chmod(tmp_.c_str(), st.st_mode & 07777);
        if (::rename(tmp_.c_str(), path_.c_str()) == 0) {
            tmp_.clear();
            SyncFolder(FolderOf(path_));
            return FileResult::Ok();
        }
        error_ = errno;
    }
    return FileResult::Fail(ErrnoText(error_ != 0 ? error_ : EIO));
}

FileResult WriteFileAtomically(const std::string& path, std::string_view bytes) {
    AtomicFileWriter file(path);
    file.Write(bytes);
    return file.Commit();
}

}  // namespace nimbra
