// The sound assembly of the satellite's pictures: chunks placed by number into the picture they
// belong to, copies (from repeats or other stations) filling gaps, and each picture kept in its
// own file in the pictures folder, rewritten as it grows and never overwritten by another.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pictures/picture.h"

namespace nimbra {

class PictureAssembler {
  public:
    // A picture holding only chunk 0 is replaced, not kept beside, by another chunk 0 within
    // this many seconds of reception time: a run of lone chunk 0s makes one file, not thousands.
    static constexpr std::int64_t kLoneStartSeconds = 600;

    // A chunk alike one a picture holds is a copy of it only when received within this many
    // seconds of that picture's chunks (stations' clocks differ a little); later, it belongs to
    // a new picture that shares those bytes.
    static constexpr std::int64_t kCopySeconds = 60;

    // Where the picture files go; created at the first write. Empty: no files are written.
    void SetFolder(std::string folder);
    const std::string& Folder() const { return folder_; }
    // Off: chunks are not assembled at all (a command-line run that writes no pictures keeps
    // none in memory). On by default.
    void SetEnabled(bool on) { enabled_ = on; }

    // Files one image chunk (its 128 data bytes) received at `time`, the capture's
    // "YYYY-MM-DD HH:MM:SS" in UTC (anything else counts as no time). Any source of frames calls
    // this: capture loads, archive loads, live reception. The picture it leaves for another is
    // written at once; the current one at the next Flush().
    void AddChunk(int number, std::string_view data, std::string_view time);

    // Writes every picture changed since it was last written. Returns false if one could not
    // be written (see WriteError()).
    bool Flush();

    // Pictures in reception order (the order their first chunks arrived).
    const std::vector<Picture>& Pictures() const { return pictures_; }
    // Raised by every change, so a view can tell when to redraw.
    std::uint64_t Revision() const { return revision_; }
    // Chunks numbered above 1024 while no picture was being assembled.
    int StrayChunks() const { return stray_; }

    // Why the first failed write failed ("FOLDER: reason"); empty while every write worked.
    // It is kept, so a caller reports it once however many writes fail after it.
    const std::string& WriteError() const { return writeError_; }
    int FailedWrites() const { return failedWrites_; }

    // The full path of a picture's file, empty while it has none.
    std::string PathOf(const Picture& picture) const;

  private:
    struct Held {
        int number;
        std::string data, time;
    };

    Picture& At(int picture);
    void StartPicture(std::string_view time);
    void MakeCurrent(int picture);
    void Place(int picture, int number, std::string_view data, std::string_view time);
    int CopyHolder(const std::vector<int>& holders, const std::optional<ReceptionTime>& now) const;
    int TargetFor(const std::optional<ReceptionTime>& now) const;
    bool Write(Picture& picture);
    std::string FreeName(const Picture& picture);

    std::string folder_;
    bool enabled_ = true;
    std::vector<Picture> pictures_;
    int current_ = -1;
    // Chunk number and bytes -> the pictures holding them, to recognise copies.
    std::unordered_map<std::string, std::vector<int>> holders_;
    // Copies received since the last chunk placed, and the picture the first one belongs to.
    std::vector<Held> pending_;
    int pendingHolder_ = -1;
    std::set<std::string> namesTaken_;
    int unknownNumber_ = 0;
    int stray_ = 0;
    std::uint64_t revision_ = 0;
    std::string writeError_;
    int failedWrites_ = 0;
};

}  // namespace nimbra
