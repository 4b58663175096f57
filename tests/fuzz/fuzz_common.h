// Shared set-up of the fuzz targets: run without arguments, a target reads its seed corpus
// from tests/fuzz/corpus/<name> and keeps what it finds in a work folder of the build.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace nimbra::fuzz {

inline void UseOwnCorpus(int* argc, char*** argv, const char* name) {
    for (int i = 1; i < *argc; ++i)
        if ((*argv)[i][0] != '-') return;  // the caller named corpus folders itself
    static std::vector<char*> args;
    static std::string work = std::string(NIMBRA_FUZZ_WORK) + "/" + name;
    static std::string seeds = std::string(NIMBRA_FUZZ_SEEDS) + "/" + name;
    ::mkdir(NIMBRA_FUZZ_WORK, 0755);
    ::mkdir(work.c_str(), 0755);
    args.assign(*argv, *argv + *argc);
    args.push_back(work.data());  // new inputs go to the first folder
    args.push_back(seeds.data());
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
}

}  // namespace nimbra::fuzz

#define NIMBRA_FUZZ_MAIN_SETUP(name)                               \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { \
        nimbra::fuzz::UseOwnCorpus(argc, argv, name);              \
        return 0;                                                  \
    }
