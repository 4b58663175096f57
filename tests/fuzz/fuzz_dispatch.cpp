// Fuzzes the decoders through dispatch: the input is a series of frames, each a length byte
// choosing beacon, WOD, image or another length, then the frame's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_common.h"
#include "telemetry/decoder_state.h"

NIMBRA_FUZZ_MAIN_SETUP("dispatch")

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nimbra::DecoderState s(16);
    s.Images.directory = "/nonexistent-nimbra-fuzz";
    s.ResetCounters();
    static const int kLengths[] = {38, 96, 138, 0, 1, 37, 39, 95, 97, 137, 139, 512};
    std::size_t i = 0;
    while (i < size) {
        const int length = kLengths[data[i++] % (sizeof kLengths / sizeof kLengths[0])];
        for (int k = 1; k <= length && i < size; ++k)
            s.FrameBuffer[static_cast<std::size_t>(k)] = data[i++];
        nimbra::DispatchFrame(s, length);
    }
    for (std::int64_t n = 1; n <= nimbra::CountOf(s.WodCount); ++n) {
        const auto& time = s.WodRecords.Find(n)->Time;
        if (!time.empty() && time.size() != 19) std::abort();  // times are empty or full length
    }
    return 0;
}
