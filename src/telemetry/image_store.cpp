#include "telemetry/image_store.h"

#include <cstdio>

#include "io/file_io.h"

namespace nimbra {

std::string ImageFileNameFor(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "img_%03d.jpg", number);
    return name;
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
        return false;
    }
    LastWriteError.clear();
    FilesWritten.push_back(path);
    return true;
}

}  // namespace nimbra
