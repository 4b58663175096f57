// Fuzzes the image chunk store and its writer: a series of chunk numbers (two bytes each) and
// writes into a temporary folder; each file must hold exactly 128 bytes per chunk. The picture
// assembler gets the same chunks: each picture must hold what it says, within its bounds.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_common.h"
#include "telemetry/decoder_state.h"

NIMBRA_FUZZ_MAIN_SETUP("image_store")

namespace {
std::string Folder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/nimbra-fuzz-images-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return folder;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nimbra::DecoderState s(16);
    s.Images.directory = Folder();
    s.Pictures.SetFolder(Folder() + "/pictures");
    int writes = 0;
    for (std::size_t i = 0; i + 1 < size && writes < 8; i += 2) {
        const int chunk = (data[i] << 8) | data[i + 1];
        s.FrameBuffer[5] = data[i];
        s.FrameBuffer[6] = data[i + 1];
        s.FrameBuffer[7] = static_cast<std::uint8_t>(i);
        s.FrameBuffer[8] = static_cast<std::uint8_t>(data[i] ^ data[i + 1]);  // copies and clashes
        s.FrameTime = i % 3 ? "2026-12-12 21:04:0" + std::to_string(i % 10) : std::string();
        if (chunk == 0) ++writes;
        nimbra::DispatchFrame(s, 138);
        if (chunk == 0xFFFF) {
            ++writes;
            if (!s.Images.WriteCurrentPicture()) std::abort();
            struct stat st {};
            const std::string path = s.Images.FilesWritten.back();
            if (::stat(path.c_str(), &st) != 0) std::abort();
            if (static_cast<std::size_t>(st.st_size) !=
                128u * static_cast<std::size_t>(s.Images.HighestChunk + 1))
                std::abort();
        }
    }
    if (!s.Pictures.Flush()) std::abort();
    for (const nimbra::Picture& p : s.Pictures.Pictures()) {
        if (p.chunks.empty() || p.Expected() > nimbra::Picture::kLastChunk + 1) std::abort();
        if (p.Received() + static_cast<int>(p.Missing().size()) != p.Expected()) std::abort();
        if (p.Bytes().size() > 128u * static_cast<std::size_t>(p.Expected())) std::abort();
    }
    std::filesystem::remove_all(Folder() + "/pictures");  // pictures are never replaced: clear
    return 0;
}
