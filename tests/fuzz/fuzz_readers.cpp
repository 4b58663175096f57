// Fuzzes one capture reader (chosen at build time) with whole files: no input may crash it,
// read or write outside a buffer, or lose a decoded frame from the counts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_common.h"
#include "readers/capture_readers.h"

NIMBRA_FUZZ_MAIN_SETUP(NIMBRA_FUZZ_NAME)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nimbra::DecoderState s(16);
    s.Images.directory = "/nonexistent-nimbra-fuzz";  // picture writes fail cleanly, no disk I/O
    s.ResetCounters();
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    NIMBRA_FUZZ_READER(s, bytes);
    const auto beacons = nimbra::CountOf(s.BeaconCount), wods = nimbra::CountOf(s.WodCount);
    if (beacons > 0 && s.ValidRecord(nimbra::Group::Beacon, beacons) == nullptr) std::abort();
    if (wods > 0 && s.ValidRecord(nimbra::Group::Wod, wods) == nullptr) std::abort();
    return 0;
}
