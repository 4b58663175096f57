// The picture lines of nimbra-cli and the one message for a folder that cannot be written.
#include "cli/pictures_command.h"

#include <ostream>

namespace nimbra::cli {

// Connects --pictures to the decoder's picture collector. PreparePictures must run before the
// load: it passes the folder and enables writing only when one was given. ReportPictures runs
// after the load. It flushes pending pictures and writes one line per picture to out. It reports
// unplaced chunks to err, and reports a write failure once with the number of failed writes.
void PreparePictures(const Options& options, DecoderState& state) {
    state.Pictures.SetFolder(options.picturesDir);
    state.Pictures.SetEnabled(!options.picturesDir.empty());
}

bool ReportPictures(const Options& options, DecoderState& state, std::ostream& out,
                    std::ostream& err) {
    if (options.picturesDir.empty()) return true;
    const bool ok = state.Pictures.Flush();
    for (const Picture& p : state.Pictures.Pictures()) {
        out << "picture " << p.TimeText() << ": " << p.Summary() << "\n";
        if (p.outOfRange > 0)
            err << "nimbra-cli: picture " << p.TimeText() << ": " << p.outOfRange
                << " chunk(s) numbered above " << Picture::kLastChunk << " not placed\n";
    }
    if (state.Pictures.StrayChunks() > 0)
        err << "nimbra-cli: " << state.Pictures.StrayChunks() << " chunk(s) numbered above "
            << Picture::kLastChunk << " before any picture, not placed\n";
    if (!ok)
        err << "nimbra-cli: pictures not written: " << state.Pictures.WriteError() << " ("
            << state.Pictures.FailedWrites() << " write(s) failed)\n";
    return ok;
}

}  // namespace nimbra::cli
