// Whole-file reading and crash-safe writing, shared by the readers, the image writer and the
// exports. No Qt here: the command-line decoder uses the same code.
#pragma once

#include <string>
#include <string_view>

namespace nimbra {

// The outcome of a file operation: ok, or a short reason for the status line.
struct FileResult {
    bool ok = true;
    std::string error;  // e.g. "No such file or directory"

    static FileResult Ok() { return {}; }
    static FileResult Fail(std::string why) { return {false, std::move(why)}; }
};

// Reads the whole file into `bytes` (one char per byte). A folder, a missing or unreadable file
// gives ok == false and leaves `bytes` empty.
FileResult ReadWholeFile(const std::string& path, std::string& bytes);

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so a full disk or
// a failed write never leaves a truncated file nor destroys the previous one.
FileResult WriteFileAtomically(const std::string& path, std::string_view bytes);

// The same in pieces, for outputs too large to build in memory first: Write() as often as
// needed, then Commit() renames the temporary file into place. Without a successful Commit()
// the temporary file is removed and `path` is left as it was.
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(std::string path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(std::string_view bytes);  // a failure is kept and reported by Commit()
    FileResult Commit();

  private:
    std::string path_, tmp_;
    int fd_ = -1;
    int error_ = 0;
    std::string failure_;
};

}  // namespace nimbra
