// Helpers of the export tests: a hand-made load, folder listings and a file-size limit that
// makes writes fail the way a full disk does (also for root, whom a read-only folder does not
// stop).
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "telemetry/decoder_state.h"
#include "test_support.h"

namespace nimbra::test {

// A 38-byte beacon frame of zero bytes except b(7) = 9 and b(27) = 3 (FrameBuffer indices),
// which the beacon decodes to 0.144 V and 1.8 uT.
inline std::string SmallBeacon() {
    std::string frame(38, '\0');
    frame[6] = 9;
    frame[26] = 3;
    return frame;
}

// Decodes `beacons` copies of SmallBeacon, stamped "2024-03-21 10:15:0N", as one load of
// `currentFile`.
inline void LoadBeacons(DecoderState& s, int beacons, const std::string& currentFile) {
    s.ResetCounters();
    s.CurrentFile = currentFile;
    for (int n = 0; n < beacons; ++n) {
        LoadFrame(s, SmallBeacon());
        s.FrameTime = "2024-03-21 10:15:0" + std::to_string(n);
        DispatchFrame(s, 38);
    }
}

// Names of the entries of a folder, sorted.
inline std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// While alive, no file may grow beyond `bytes`: writes past it fail with EFBIG.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    sighandler_t oldHandler_;
};

}  // namespace nimbra::test
