// Crash-safe writing: the old file survives anything short of a successful commit, and no
// temporary file is left behind.
#include "io/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace nimbra {
namespace {

int FilesIn(const std::string& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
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
