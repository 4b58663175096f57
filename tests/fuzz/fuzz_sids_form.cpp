// Fuzzes the SiDS form: the form parser, the submission's checks and the time parser with
// arbitrary bytes, as any station (or anyone) may post them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_common.h"
#include "server/form_parser.h"
#include "server/iso_time.h"
#include "server/sids_submission.h"

NIMBRA_FUZZ_MAIN_SETUP("sids_form")

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const nimbra::server::FormFields fields = nimbra::server::ParseForm(text);
    if (fields.size() > 64) std::abort();
    for (const auto& [key, value] : fields)
        if (key.size() + value.size() > size) std::abort();  // decoding never grows a text
    const auto parsed = nimbra::server::ParseSubmission(fields);
    if (!parsed.submission && parsed.error.rfind("Error: ", 0) != 0) std::abort();
    if (parsed.submission && parsed.submission->frame.empty()) std::abort();
    if (const auto ms = nimbra::server::ParseIsoMillis(text)) {
        // A time read back from its own text is the same time.
        if (nimbra::server::ParseIsoMillis(nimbra::server::FormatIsoMillis(*ms)) != ms)
            std::abort();
    }
    return 0;
}
