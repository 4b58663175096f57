// Fuzzes the conf.ini parser with arbitrary bytes: binary junk, huge lines, no line ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_common.h"
#include "io/conf_ini.h"

NIMBRA_FUZZ_MAIN_SETUP("conf_ini")

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const nimbra::ConfIni conf = nimbra::ParseConfIni(bytes);
    // A value is a piece of the input, never more.
    if (conf.imagePath && conf.imagePath->size() > size) std::abort();
    return 0;
}
