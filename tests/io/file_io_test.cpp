// Crash-safe writing: the old file survives anything short of a successful commit, and no
// temporary file is left behind.
#include "io/file_io.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

// Every fsync() of this test program passes here: it notes what the descriptor names, then
// syncs as asked.
namespace {
std::vector<std::string>* g_synced = nullptr;
}
extern "C" int fsync(int fd) {
    if (g_synced) {
        char target[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        g_synced->push_back(n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?");
    }
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

namespace nimbra {
namespace {

int FilesIn(const std::string& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

TEST(AtomicFileWriter, SyncsTheFileBeforeTheRenameAndTheFolderAfter) {
    test::TempDir dir;
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    const std::string path = folder + "/out.csv";
    std::vector<std::string> synced;
    g_synced = &synced;
    const FileResult written = WriteFileAtomically(path, "bytes");
    g_synced = nullptr;
    ASSERT_TRUE(written.ok);
    // The temporary file still has its own name when synced: the rename comes after.
    ASSERT_EQ(synced.size(), 2u);
    EXPECT_EQ(synced[0].rfind(folder + "/.nimbra-", 0), 0u) << synced[0];
    EXPECT_EQ(synced[1], folder);
}

TEST(AtomicFileWriter, CommitReplacesAndAbandonKeeps) {
    test::TempDir dir;
    const std::string path = dir / "out.csv";
    ASSERT_TRUE(WriteFileAtomically(path, "old").ok);
    {
        AtomicFileWriter file(path);
        file.Write("new ");
        file.Write("text");
        EXPECT_EQ(test::ReadFile(path), "old");  // nothing visible before the commit
        EXPECT_TRUE(file.Commit().ok);
    }
    EXPECT_EQ(test::ReadFile(path), "new text");
    {
        AtomicFileWriter abandoned(path);
        abandoned.Write("half");
    }
    EXPECT_EQ(test::ReadFile(path), "new text");
    EXPECT_EQ(FilesIn(dir.path()), 1);
}

TEST(AtomicFileWriter, FailuresAreReportedAndChangeNothing) {
    test::TempDir dir;
    EXPECT_FALSE(WriteFileAtomically(dir.path(), "x").ok);  // a folder
    const FileResult missing = WriteFileAtomically(dir / "no/such/folder.csv", "x");
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.empty());
    EXPECT_FALSE(WriteFileAtomically("", "x").ok);
    EXPECT_EQ(FilesIn(dir.path()), 0);
}

}  // namespace
}  // namespace nimbra
