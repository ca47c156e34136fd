// AddressSanitizer defaults of the libFuzzer programs.  ASan keeps freed
// memory in a quarantine (256 MiB by default) to find late uses; that memory
// stays resident and counts in the size -rss_limit_mb of scripts/fuzz.sh
// watches.  A smaller quarantine keeps that limit about the code's own
// memory.  ASAN_OPTIONS given at run time still apply on top.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }
