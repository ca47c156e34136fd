// The built deliverables link only what docs/conventions.md allows.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "elf_needed.h"
#include "link_rules.h"

using namespace linkrules;

namespace {

// Three rows under "Link rules", and one more under a later heading that must not be read, because
// the section ends at "## Errors".
const char* const kSample =
    "# Conventions\n"
    "## Link rules\n"
    "Some words.\n"
    "\n"
    "| Deliverable | Links | Why |\n"
    "|---|---|---|\n"
    "| `librasterkit` | none | the base |\n"
    "| `libinkpanel` | `librasterkit` | |\n"
    "| `ovra` | `librasterkit`, `libinkpanel` | |\n"
    "\n"
    "## Errors\n"
    "| `notarule` | none |\n";

// A section that already holds a librasterkit row, so each case below only needs its extra rows.
std::string withRows(const std::string& rows) {
    return "## Link rules\n| Deliverable | Links |\n|---|---|\n| `librasterkit` | none |\n" + rows;
}

TEST(LinkRulesTable, ReadsTheRowsOfItsSectionOnly) {
    const Table t = readTable(kSample);
    ASSERT_TRUE(t.ok) << t.error;
    ASSERT_EQ(t.rules.size(), 3u);
    EXPECT_EQ(t.rules[0].deliverable, "librasterkit");
    EXPECT_TRUE(t.rules[0].mayLink.empty());
    EXPECT_EQ(t.rules[2].deliverable, "ovra");
    EXPECT_EQ(t.rules[2].mayLink, (std::vector<std::string>{"librasterkit", "libinkpanel"}));
}

// Each case breaks a different check of readTable: the wrong heading, no rows, a first cell
// without backquotes, an empty second cell, a name the table lacks (librasterkits), and a second
// librasterkit row.
TEST(LinkRulesTable, RefusesATableItCannotTrust) {
    const struct {
        const char* what;
        std::string markdown;
    } cases[] = {
        {"no section", "## Something else\n| `librasterkit` | none |\n"},
        {"empty section", "## Link rules\nNothing here.\n"},
        {"row without a name", withRows("| libinkpanel | `librasterkit` |\n")},
        {"row saying nothing", withRows("| `libinkpanel` | |\n")},
        {"unknown library allowed", withRows("| `libinkpanel` | `librasterkits` |\n")},
        {"two rows for one", withRows("| `librasterkit` | none |\n")},
    };
    for (const auto& c : cases) {
        const Table t = readTable(c.markdown);
        EXPECT_FALSE(t.ok) << c.what;
        EXPECT_FALSE(t.error.empty()) << c.what;
    }
}

TEST(LinkRulesCheck, NamesEveryLinkTheRulesDoNotAllow) {
    const Table t = readTable(kSample);
    ASSERT_TRUE(t.ok) << t.error;
    // Two of the four files break the rules: librasterkit may link nothing but names
    // libinkpanel.so, and libktpdf.so has no row yet names librasterkit.so.1. libkt, libpng16 and
    // libc are no deliverables and are ignored.
    const std::map<std::string, std::vector<std::string>> built = {
        {"librasterkit.so", {"libkt.so", "libpng16.so.16", "libinkpanel.so"}},  // upward: wrong
        {"libinkpanel.so", {"librasterkit.so", "libkt.so"}},                   // allowed
        {"libktpdf.so", {"libkt.so", "librasterkit.so.1"}},                     // stand-in: wrong
        {"libkt.so", {"libc.so.6"}},                                            // stand-in: fine
    };
    const std::vector<std::string> v = violations(t.rules, built);
    ASSERT_EQ(v.size(), 2u);  // in the order of the file names
    // libktpdf.so sorts before librasterkit.so in the map, so its line comes first.
    EXPECT_NE(v[0].find("libktpdf.so links the deliverable librasterkit"), std::string::npos) << v[0];
    EXPECT_NE(v[1].find("librasterkit.so links libinkpanel"), std::string::npos) << v[1];
    // With no built file there is nothing to report.
    EXPECT_TRUE(violations(t.rules, {}).empty());
    EXPECT_EQ(fileOf("libinkpanel"), "libinkpanel.so");
    EXPECT_EQ(fileOf("ovra"), "ovra");
}

// A minimal shared object with two NEEDED entries, of either word size and
// byte order.
std::vector<unsigned char> tinyElf(bool wide, bool bigEndian) {
    // The layout is the header, two program headers, five dynamic entries of two words each, then
    // the strings. For 32 bits the dynamic section starts at 52 + 2·32 = 116, the strings at 116 +
    // 40 = 156, and the file is 182 bytes; for 64 bits these are 176, 256 and 282.
    const unsigned word = wide ? 8 : 4;
    const uint64_t ehsize = wide ? 64 : 52, phentsize = wide ? 56 : 32;
    const uint64_t dynOff = ehsize + 2 * phentsize, dynSize = 5 * 2 * word;
    const uint64_t strOff = dynOff + dynSize;
    // Offset 1 holds libkt.so and offset 10 holds librasterkit.so, the two offsets the DT_NEEDED
    // entries use; the explicit length of 26 keeps the embedded zeros.
    const std::string strings("\0libkt.so\0librasterkit.so\0", 26);
    const uint64_t total = strOff + strings.size(), base = 0x10000;
    std::vector<unsigned char> b(size_t(total), 0);
    // Writes the low width bytes of v in the file's byte order: 0x0134 in two bytes becomes 34 01
    // little-endian and 01 34 big-endian.
    auto put = [&](uint64_t at, unsigned width, uint64_t v) {
        for (unsigned i = 0; i < width; ++i) b[size_t(at + i)] = uint8_t(v >> (8 * (bigEndian ? width - 1 - i : i)));
    };
    // The ELF identification: class 1 or 2 for 32 or 64 bits, data 1 or 2 for little or big
    // endian, version 1.
    b[0] = 0x7F, b[1] = 'E', b[2] = 'L', b[3] = 'F';
    b[4] = wide ? 2 : 1;
    b[5] = bigEndian ? 2 : 1;
    b[6] = 1;
    // e_phoff, e_phentsize and e_phnum: two program headers placed right after the file header.
    put(wide ? 0x20 : 0x1C, word, ehsize);
    put(wide ? 0x36 : 0x2A, 2, phentsize);
    put(wide ? 0x38 : 0x2C, 2, 2);
    // Fills p_type, p_offset, p_vaddr (base + offset) and p_filesz at their offsets for the word
    // size.
    auto segment = [&](uint64_t at, uint64_t type, uint64_t offset, uint64_t size) {
        put(at, 4, type);
        put(at + (wide ? 8 : 4), word, offset);
        put(at + (wide ? 16 : 8), word, base + offset);
        put(at + (wide ? 32 : 16), word, size);
    };
    segment(ehsize, 1, 0, total);                   // PT_LOAD
    segment(ehsize + phentsize, 2, dynOff, dynSize);  // PT_DYNAMIC
    // Two DT_NEEDED entries, DT_STRTAB given as the address base + strOff (which the PT_LOAD entry
    // maps back to file offset strOff), DT_STRSZ, and DT_NULL to end the list.
    const uint64_t dyn[][2] = {{1, 1}, {1, 10}, {5, base + strOff}, {10, strings.size()}, {0, 0}};
    for (unsigned i = 0; i < 5; ++i) {
        put(dynOff + i * 2 * word, word, dyn[i][0]);
        put(dynOff + i * 2 * word + word, word, dyn[i][1]);
    }
    std::copy(strings.begin(), strings.end(), b.begin() + long(strOff));
    return b;
}

// All four combinations of word size and byte order must give both names, in the order the file
// lists them.
TEST(ElfNeeded, ReadsEveryWordSizeAndByteOrder) {
    for (bool wide : {false, true})
        for (bool big : {false, true}) {
            const NeededResult r = neededEntries(tinyElf(wide, big));
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.needed, (std::vector<std::string>{"libkt.so", "librasterkit.so"})) << wide << big;
        }
}

TEST(ElfNeeded, CutFilesAndOtherFilesAreErrors) {
    // Four bytes of a script header are no ELF file.
    EXPECT_FALSE(neededEntries(std::vector<unsigned char>{'#', '!', '/', 'b'}).ok);
    for (bool wide : {false, true}) {
        const std::vector<unsigned char> whole = tinyElf(wide, false);
        // Each prefix, from empty to one byte short, may be refused or read as ok with fewer
        // names, but must never yield both names.
        for (size_t n = 0; n < whole.size(); ++n) {
            const NeededResult r = neededEntries(std::vector<unsigned char>(whole.begin(), whole.begin() + long(n)));
            EXPECT_FALSE(r.ok && r.needed.size() == 2) << n;
        }
    }
    EXPECT_FALSE(neededEntries(std::string(OVRA_BINARY_DIR) + "/no-such-file").ok);
}

// Keeps only names ending exactly in ".so", so versioned files such as libx.so.1 and a bare ".so"
// are left out; a directory that cannot be opened gives no names.
std::vector<std::string> sharedLibraries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 3 && n.compare(n.size() - 3, 3, ".so") == 0) names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST(LinkRules, TheBuiltDeliverablesFollowTheConventions) {
    std::ifstream doc(std::string(OVRA_SOURCE_DIR) + "/docs/conventions.md");
    ASSERT_TRUE(doc) << "docs/conventions.md is missing";
    const Table table = readTable(std::string(std::istreambuf_iterator<char>(doc), std::istreambuf_iterator<char>()));
    ASSERT_TRUE(table.ok) << table.error;

    const std::string lib = std::string(OVRA_BINARY_DIR) + "/lib/";
    const std::string bin = std::string(OVRA_BINARY_DIR) + "/bin/";
    // Maps each file name to judge to its path: every .so in lib/, plus each program deliverable
    // found in bin/.
    std::map<std::string, std::string> paths;
    for (const std::string& name : sharedLibraries(lib)) paths[name] = lib + name;
    int deliverablesBuilt = 0;
    for (const Rule& r : table.rules) {
        const std::string file = fileOf(r.deliverable);
        // fileOf gives a name without ".so" only for a deliverable without the lib prefix, which
        // is looked for in bin/.
        if (file.find(".so") == std::string::npos && exists(bin + file)) paths[file] = bin + file;
        // A deliverable counts as built when its file turned up in either place; deliverables not
        // found are not judged.
        if (paths.count(file)) ++deliverablesBuilt;
    }
    // Finding nothing means the build directory was not searched where the deliverables are, and
    // that would otherwise pass with nothing checked.
    ASSERT_GT(deliverablesBuilt, 0) << "no deliverable found under " << OVRA_BINARY_DIR;

    std::map<std::string, std::vector<std::string>> built;
    for (const auto& [file, path] : paths) {
        const NeededResult r = neededEntries(path);
        // Every collected file must parse, including libraries that no row names.
        ASSERT_TRUE(r.ok) << r.error;
        built[file] = r.needed;
    }
    // Each broken rule becomes its own failure, so one run lists all of them.
    for (const std::string& v : violations(table.rules, built)) ADD_FAILURE() << v;
}

}  // namespace
