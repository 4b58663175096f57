// Assembly of the satellite's JPEG pictures from 128-byte chunks. Chunk 0 starts a picture; the
// store is never cleared, so a picture inherits any chunk it did not receive from earlier ones.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nimbra {

class ImageStore {
  public:
    static constexpr int kLastChunk = 1024;  // entries 0..1024
    static constexpr size_t kChunkSize = 128;

    // Files an image chunk. Chunk 0 first writes the picture assembled so far and starts the
    // next file number. Chunk numbers above 1024 are counted by the caller but not stored.
    void AddChunk(int chunkNumber, const std::uint8_t* data);

    // Writes chunks 0..HighestChunk as "img_NNN.jpg" in the image folder (the Command2 action).
    // Missing chunks become 128 zero bytes and stay so in the store. Returns true on success.
    bool WriteCurrentPicture();

    // Folder the pictures are written to; empty means the current directory.
    std::string directory;
    // False: chunks are still filed, but no img file is written (a command line without an
    // image folder).
    bool writeFiles = true;

    // At start-up: the next file goes one past the highest img_NNN.jpg already in `directory`,
    // so a run never replaces the pictures of an earlier one.
    void NumberAfterExistingFiles();

    int ChunkNumber = 0;
    int HighestChunk = 0;
    int ImageFileNumber = 0;
    std::string ImageFileName;              // name of the file written (or tried) last
    std::vector<std::string> FilesWritten;  // paths of every picture written, in order
    std::optional<int> LatestNonZeroChunk;  // what the image tab's label shows
    std::string LastWriteError;             // why the last write failed, empty if it did not
    int FailedWrites = 0;                   // writes that failed in the whole run

    const std::string& Chunk(int n) const { return ImageChunks[static_cast<size_t>(n)]; }

  private:
    std::array<std::string, kLastChunk + 1> ImageChunks;
};

// "img_" + number with at least three digits + ".jpg".
std::string ImageFileNameFor(int number);

// One past the highest number of an "img_NNN.jpg" in `folder` (empty: the current directory);
// 0 when there is none or the folder cannot be read.
int NextImageFileNumber(const std::string& folder);

}  // namespace nimbra
