// Assembling the JPEG pictures from their chunks and writing the img files.
#include "telemetry/image_store.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "io/file_io.h"

namespace nimbra {

std::string ImageFileNameFor(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "img_%03d.jpg", number);
    return name;
}

int NextImageFileNumber(const std::string& folder) {
    constexpr int kLargest = 32767;  // the file number is a 16-bit counter
    int next = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < 11 || name.rfind("img_", 0) != 0 ||
            name.compare(name.size() - 4, 4, ".jpg") != 0)
            continue;
        const std::string digits = name.substr(4, name.size() - 8);
        if (digits.size() < 3 || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(),
                         [](unsigned char c) { return c >= '0' && c <= '9'; }))
            continue;
        const int number = std::stoi(digits);
        // "img_0007.jpg" is not a name this writer makes; only its own names count.
        if (number > kLargest || ImageFileNameFor(number) != name) continue;
        next = std::max(next, number + 1);
    }
    return std::min(next, kLargest);
}

void ImageStore::NumberAfterExistingFiles() {
    ImageFileNumber = NextImageFileNumber(directory);
}

void ImageStore::AddChunk(int chunkNumber, const std::uint8_t* data) {
    ChunkNumber = chunkNumber;
    if (chunkNumber == 0) {
        // A failed write is reported through LastWriteError; the new picture still starts, so
        // its chunk 0 is not lost with the old file.
        WriteCurrentPicture();
        ++ImageFileNumber;
        HighestChunk = 0;
    } else if (chunkNumber <= kLastChunk) {
        HighestChunk = chunkNumber;
        LatestNonZeroChunk = chunkNumber;
    } else {
        return;  // outside the store: counted, not kept
    }
    ImageChunks[static_cast<size_t>(chunkNumber)].assign(reinterpret_cast<const char*>(data),
                                                         kChunkSize);
}

bool ImageStore::WriteCurrentPicture() {
    if (!writeFiles) return true;
    ImageFileName = ImageFileNameFor(ImageFileNumber);
    const std::string path = directory.empty() ? ImageFileName : directory + "/" + ImageFileName;

    std::string bytes;
    bytes.reserve(kChunkSize * static_cast<size_t>(HighestChunk + 1));
    for (int i = 0; i <= HighestChunk; ++i) {
        auto& chunk = ImageChunks[static_cast<size_t>(i)];
        if (chunk.empty()) chunk.assign(kChunkSize, '\0');
        bytes += chunk;
    }
    FileResult result = WriteFileAtomically(path, bytes);
    if (!result.ok) {
        LastWriteError = path + ": " + result.error;
        ++FailedWrites;
        return false;
    }
    LastWriteError.clear();
    FilesWritten.push_back(path);
    return true;
}

}  // namespace nimbra
