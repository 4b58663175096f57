// Adds a load's capture files to the archive on a thread of its own. The writer reads each file
// again itself, as the load reads it, so the load hands it nothing and never waits for it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive.h"
#include "readers/capture_readers.h"

namespace nimbra {

class ArchiveFeeder {
  public:
    struct Options {
        // The writer yields to every other thread of the program (a window's load is shown
        // first; the archive takes the time left).
        bool background = false;
    };
    explicit ArchiveFeeder(Archive& archive) : ArchiveFeeder(archive, Options{}) {}
    ArchiveFeeder(Archive& archive, Options options);
    struct File {
        CaptureKind kind;
        std::string path;
    };
    // Adds `files` to the archive at `path`, which the writer opens on its own thread, and
    // closes there as soon as they are in, without waiting for Close(): the load starts at
    // once, and the archive's last copy to disk runs beside the load, or ends before it.
    // Every file is given here: AddFile() and Close() are for the writer given an archive.
    // When the archive holds more frames than the files, its index is built for the files'
    // frames only (see Archive::IndexOnly). A failure to open is reported as Error() once
    // Done(), and the files then add nothing.
    ArchiveFeeder(const std::string& path, const Archive::Options& open, std::vector<File> files);
    ~ArchiveFeeder();  // Finish()
    ArchiveFeeder(const ArchiveFeeder&) = delete;
    ArchiveFeeder& operator=(const ArchiveFeeder&) = delete;

    // Adds the frames of a capture file, after those of the files added before. A file that
    // cannot be read adds nothing (the load says why), and so does a file given after Close().
    void AddFile(CaptureKind kind, const std::string& path);

    // No more files: once they are in, the writer runs `beforeCommit`, commits, and calls
    // `done`, all on its own thread (either may be empty).
    void Close(std::function<void()> beforeCommit = {}, std::function<void()> done = {});
    bool Done() const;
    // Closes when still open and waits for the writer. false when the archive failed (Error()
    // says why); frames after the failure were not stored.
    bool Finish();

    // Once Done():
    const std::string& Error() const { return error_; }
    bool Opened() const { return opened_; }
    std::int64_t NewFrames() const { return counts_.newFrames; }
    std::int64_t KnownFrames() const { return counts_.knownFrames; }
    // The files whose earlier import was cut off, and which this one completed.
    const std::vector<std::string>& Completed() const { return completed_; }

  private:
    void Work(Options options);
    static std::size_t ExpectedFrames(const File& file);  // a guess from its size
    static void ReadFrames(const File& file, const std::function<void(const ReceivedFrame&)>& each);
    void IndexOnlyWhatTheFilesHold(const std::vector<File>& files);
    void Add(const File& file);
    bool Store();  // commits what the files added; false on a failure

    std::string path_;  // of the archive the writer opens itself ("" when given one)
    Archive::Options open_;
    std::unique_ptr<Archive> owned_;
    Archive* archive_;  // nullptr when it could not be opened, and once closed
    bool opened_ = false;
    std::vector<File> queued_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool closed_ = false, done_ = false;
    std::function<void()> beforeCommit_, onDone_;
    std::thread writer_;
    AddCounts counts_;  // what the files added and the archive committed
    AddCounts before_;  // the archive's committed counts before the files
    bool ok_ = true;
    std::vector<std::string> completed_;
    std::string error_;
};

}  // namespace nimbra
