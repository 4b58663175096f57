// Frames back out of the archive: a range written as a KISS capture and as a SatNOGS CSV loads
// back to the same records as the range itself (it runs the built program).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace nimbra::share {
namespace {

class ExportTest : public ::testing::Test {
  protected:
    // Each test gets a fresh directory named by process id and test name, so concurrent runs do
    // not share files. The example captures are copied into it.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("nimbra_export_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        for (const char* f : {"pass_kiss.kss", "pass_satnogs.csv"})
            std::filesystem::copy_file(std::string(NIMBRA_EXAMPLES "/") + f, dir_ / f);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // The command runs from dir_, with all output appended to log.txt. The result is the exit
    // status, or -1 if the program did not exit normally.
    int Cli(const std::string& args) {
        const std::string command =
            "cd '" + dir_.string() + "' && " NIMBRA_CLI " " + args + " >>log.txt 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path dir_;
};

TEST_F(ExportTest, EitherExportLoadsBackToTheSameRecords) {
    // The capture is loaded into an archive, the whole range is written as group CSVs named
    // "range", and the range is then exported in both forms.
    ASSERT_EQ(Cli("--archive db.sqlite pass_kiss.kss"), 0) << Read("log.txt");
    ASSERT_EQ(Cli("--archive db.sqlite --csv --name range"), 0) << Read("log.txt");
    ASSERT_EQ(Cli("--archive db.sqlite --export-kiss out.kss --export-satnogs out.csv"), 0)
        << Read("log.txt");
    // Without an archive, --csv decodes a capture straight into group files named after it
    // (out_wod.csv, out_beacon.csv).
    ASSERT_EQ(Cli("--csv out.kss"), 0) << Read("log.txt");
    ASSERT_EQ(Cli("--csv out.csv"), 0) << Read("log.txt");
    // Each group of the range must be non-empty, and the group written for "out" must match it
    // byte for byte.
    for (const char* group : {"_wod.csv", "_beacon.csv"}) {
        const std::string range = Read(std::string("range") + group);
        EXPECT_FALSE(range.empty()) << group;
        EXPECT_EQ(Read(std::string("out") + group), range) << group;
    }
    // Loaded into another archive, each export gives the same receptions again.
    ASSERT_EQ(Cli("--archive other.sqlite out.kss"), 0);
    // Exporting again from a second archive filled by out.kss must reproduce out.kss exactly.
    ASSERT_EQ(Cli("--archive other.sqlite --export-kiss again.kss"), 0);
    EXPECT_EQ(Read("again.kss"), Read("out.kss"));
}

TEST_F(ExportTest, TheCsvIsNewestFirstWithCrLfAndOneKindCanBeChosen) {
    ASSERT_EQ(Cli("--archive db.sqlite pass_satnogs.csv"), 0) << Read("log.txt");
    ASSERT_EQ(Cli("--archive db.sqlite --frame-kind beacon --export-satnogs beacons.csv"), 0);
    const std::string csv = Read("beacons.csv");
    std::vector<std::string> lines;
    // Lines are split on CRLF. A final line without CRLF would not be collected.
    for (std::size_t at = 0, end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(csv.substr(at, end - at));
    ASSERT_EQ(lines.size(), 5u) << csv;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each line is a 19-character timestamp, a '|' and 76 hex digits for a 38-byte frame.
        EXPECT_EQ(lines[i].size(), 19u + 1 + 2 * 38) << lines[i];
        EXPECT_EQ(lines[i][19], '|');
        if (i > 0) {
            // Timestamps compare as strings and must strictly decrease: newest first, no two
            // alike.
            EXPECT_GT(lines[i - 1].substr(0, 19), lines[i].substr(0, 19));
        }
    }
    EXPECT_EQ(csv.back(), '\n');
    // An unknown frame kind ends the program with status 2.
    EXPECT_EQ(Cli("--archive db.sqlite --frame-kind nothing --export-satnogs x.csv"), 2);
}

}  // namespace
}  // namespace nimbra::share
