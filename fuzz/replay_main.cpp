// Replays a fuzz target without libFuzzer: every seed file of the corpus
// directories given on the command line, then -runs=<n> deterministic
// mutations of each (bytes flipped, inserted, removed and copied).  A crash
// or sanitizer report fails the run; so does a corpus without seeds.  Under
// AddressSanitizer a single allocation above the fuzz runs' memory limit
// fails it too, as it does in scripts/fuzz.sh.
#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

#if defined(__SANITIZE_ADDRESS__)
#define OVRA_REPLAY_MALLOC_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OVRA_REPLAY_MALLOC_LIMIT 1
#endif
#endif
#ifdef OVRA_REPLAY_MALLOC_LIMIT
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace {

#ifdef OVRA_REPLAY_MALLOC_LIMIT
// The -malloc_limit_mb of scripts/fuzz.sh: just above the pixels of the
// largest image accepted (64 Mpx of 4 bytes).
constexpr size_t kMallocLimitBytes = size_t(320) << 20;

void refuseLargeAllocation(const volatile void*, size_t size) {
    if (size < kMallocLimitBytes) return;
    std::fprintf(stderr, "replay: one allocation of %zu bytes, over the limit of %zu\n", size, kMallocLimitBytes);
    std::abort();
}

void ignoreFree(const volatile void*) {}
#endif

std::vector<std::string> seedFiles(const std::string& dir) {
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') files.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

uint32_t next(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void mutate(std::vector<uint8_t>& bytes, uint32_t& state) {
    const int edits = 1 + int(next(state) % 8);
    for (int k = 0; k < edits; ++k) {
        const size_t at = bytes.empty() ? 0 : next(state) % bytes.size();
        switch (next(state) % 5) {
        case 0:
            if (!bytes.empty()) bytes[at] ^= uint8_t(1u << (next(state) % 8));
            break;
        case 1: bytes.insert(bytes.begin() + long(at), uint8_t(next(state))); break;
        case 2:
            if (!bytes.empty()) bytes.erase(bytes.begin() + long(at));
            break;
        case 3:
            if (!bytes.empty()) bytes[at] = "<>\"/=&;#()0123456789 \r"[next(state) % 22];
            break;
        default: {
            // copy a piece of the input elsewhere
            if (bytes.size() < 2) break;
            const size_t from = next(state) % bytes.size();
            const size_t n = 1 + next(state) % std::min<size_t>(64, bytes.size() - from);
            std::vector<uint8_t> piece(bytes.begin() + long(from), bytes.begin() + long(from + n));
            bytes.insert(bytes.begin() + long(at), piece.begin(), piece.end());
        }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
#ifdef OVRA_REPLAY_MALLOC_LIMIT
    __sanitizer_install_malloc_and_free_hooks(refuseLargeAllocation, ignoreFree);
#endif
    int mutations = 200;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-runs=", 0) == 0) {
            mutations = std::atoi(arg.c_str() + 6);
            continue;
        }
        for (const std::string& f : seedFiles(arg)) files.push_back(f);
    }
    if (files.empty()) {
        std::fprintf(stderr, "no seed files\n");
        return 1;
    }
    long runs = 0;
    uint32_t state = 2463534242u;
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
        ++runs;
        std::vector<uint8_t> bytes = seed;
        for (int m = 0; m < mutations; ++m) {
            if (m % 16 == 0) bytes = seed;
            mutate(bytes, state);
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++runs;
        }
    }
    std::printf("%ld inputs from %zu seeds\n", runs, files.size());
    return 0;
}
