/*
 * Text helpers over the running program's captured output and files: counting occurrences, reading
 * a whole file, and checking that expected lines appear in order, which the soft-exit check builds
 * on.
 */
#include "read_and_wait.h"

#include <fstream>
#include <sstream>

namespace e2e {

size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Each search restarts one character past the last hit, so "aa" counts twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string outOfOrder(const std::string& text, std::initializer_list<const char*> lines) {
    size_t previous = 0;
    bool first = true;
    for (const char* line : lines) {
        const size_t at = text.find(line);
        if (at == std::string::npos) return std::string("missing: ") + line;
        // Only first occurrences are compared, and each must begin strictly after the previous
        // one's start.
        if (!first && at <= previous) return std::string("out of order: ") + line;
        previous = at;
        first = false;
    }
    return std::string();
}

bool softExitOutwaitedTheUpdate(const std::string& output, std::string* order) {
    const char* const kGaveUp = "prxy: shutdown requested, update in progress (too long), exit anyway";
    // Without the give-up line, *order is left untouched.
    if (output.find(kGaveUp) == std::string::npos) return false;
    *order = outOfOrder(output, {"prxy: shutdown requested, update in progress, exit later", kGaveUp,
                                 "prxy: begin soft off"});
    return true;
}

} // namespace e2e
