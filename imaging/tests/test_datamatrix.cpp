// Data Matrix encoder: symbol sizes, modes, options and messages, proven by
// decoding symbols with dmtxread and comparing module grids with dmtxwrite's.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "iec16022ecc200.h"
#include "reedsol.h"
#include "symbol_test_util.h"
#include "testsupport/temp_dir.h"

namespace {

struct tEncoded {
    unsigned char* grid = nullptr;
    int w = 0;
    int h = 0;
    char* encoding = nullptr;
    int used = 0;
    int capacity = 0;
    int ecc = 0;
    ~tEncoded() {
        std::free(grid);
        std::free(encoding);
    }
};

// Encodes with automatic size (W and H separate unless square is asked).
void encode(tEncoded& e, const std::string& text, bool squareOnly, bool noQuietZone, int wantW = 0, int wantH = 0) {
    e.w = wantW;
    e.h = wantH;
    tstEcc200Options opt{(unsigned char)(squareOnly ? 1 : 0), (unsigned char)(noQuietZone ? 1 : 0)};
    e.grid = iec16022ecc200_opts(&e.w, &e.h, &e.encoding, int(text.size()), (const unsigned char*)text.data(),
                                 &e.used, &e.capacity, &e.ecc, opt);
}

// Decodes the symbol with dmtxread and returns the message.  The reader
// corrects errors whatever it is told, so a decoded message proves the data
// codewords, not every module: the grids are compared with an independent
// encoder's for that (referenceGrid).
std::string decode(const tEncoded& e, const std::string& name) {
    const testsupport::TempDir tmp("imaging-datamatrix");
    const std::string path = tmp.name(name + ".pgm");
    EXPECT_TRUE(symboltest::writeModulesPgm(path, e.w, e.h, 4, 12,
                                            [&](int x, int y) { return e.grid[y * e.w + x] != 0; }));
    int status = 0;
    std::string out = symboltest::runDecoder({"dmtxread", "-N1", path}, &status);
    EXPECT_EQ(status, 0) << name << ": " << out;
    return out;
}

// The module grid of dmtxwrite's ASCII preview (-p), "XX" dark and "  "
// light, as rows of '1' and '0'; the data encoded in one scheme (dmtxwrite's
// -e letter) at a size ("RxC", or "s" for the smallest square).
std::vector<std::string> referenceGrid(const std::string& text, char scheme, const std::string& size) {
    const testsupport::TempDir tmp("imaging-datamatrix");
    const std::string input = tmp.file("reference.txt", text);
    int status = 0;
    const std::string preview = symboltest::runDecoder(
        {"dmtxwrite", "-p", "-e", std::string(1, scheme), "-s", size, "-o", tmp.name("reference.png"), input},
        &status);
    EXPECT_EQ(status, 0) << preview;
    std::vector<std::string> grid;
    size_t start = 0, columns = 0;
    while (start < preview.size()) {
        size_t end = preview.find('\n', start);
        if (end == std::string::npos) end = preview.size();
        std::string line = preview.substr(start, end - start);
        start = end + 1;
        if (line.size() < 4 || line.find('X') == std::string::npos) continue;
        std::string row;
        for (size_t i = 4; i + 1 < line.size() + 1; i += 2) row += (line[i] == 'X') ? '1' : '0';
        columns = std::max(columns, row.size());
        grid.push_back(row);
    }
    // the bottom row is the solid finder, as wide as the symbol
    for (std::string& row : grid) row.resize(columns, '0');
    return grid;
}

// Our grid (without quiet zone) as rows of '1' and '0'.
std::vector<std::string> rowsOf(const unsigned char* grid, int w, int h) {
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x) row += grid[y * w + x] ? '1' : '0';
        rows.push_back(row);
    }
    return rows;
}

std::string digits(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += char('0' + (i * 7 + 3) % 10);
    return s;
}

std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s;
    for (size_t i = 0; i < n; ++i) s += char(rng() & 0xFF);
    return s;
}

struct tModeCase {
    const char* name;
    std::string text;
    char mode;        // a letter the encodation must contain
    int rows;         // expected symbol rows (0: any)
    char scheme;      // dmtxwrite's letter for the text in one scheme (0: mixed)
};

class DataMatrixModes : public ::testing::TestWithParam<tModeCase> {};

TEST_P(DataMatrixModes, DecodesToInputWithExpectedMode) {
    const tModeCase& c = GetParam();
    tEncoded e;
    encode(e, c.text, true, false);
    ASSERT_NE(e.grid, nullptr);
    ASSERT_NE(e.encoding, nullptr);
    EXPECT_EQ(std::strlen(e.encoding), c.text.size());
    EXPECT_NE(std::strchr(e.encoding, c.mode), nullptr) << e.encoding;
    if (c.rows) {
        EXPECT_EQ(e.h, c.rows + 2);
    }
    EXPECT_LE(e.used, e.capacity);
    EXPECT_EQ(decode(e, c.name), c.text) << "encodation " << e.encoding;
    if (!c.scheme) return;

    // The text in that one scheme, module for module as dmtxwrite draws it.
    const std::vector<std::string> reference = referenceGrid(c.text, c.scheme, "s");
    ASSERT_FALSE(reference.empty());
    tEncoded single;
    single.encoding = static_cast<char*>(std::malloc(c.text.size() + 1));
    std::memset(single.encoding, std::toupper(c.scheme == '8' ? 'b' : c.scheme), c.text.size());
    single.encoding[c.text.size()] = 0;
    single.w = int(reference[0].size());
    single.h = int(reference.size());
    single.grid = iec16022ecc200_opts(&single.w, &single.h, &single.encoding, int(c.text.size()),
                                      (const unsigned char*)c.text.data(), nullptr, nullptr, nullptr,
                                      tstEcc200Options{0, 1});
    ASSERT_NE(single.grid, nullptr);
    EXPECT_EQ(rowsOf(single.grid, single.w, single.h), reference);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DataMatrixModes,
    ::testing::Values(
        tModeCase{"digits", "123456", 'A', 10, 'a'},
        tModeCase{"ascii", "Hello, World!", 'A', 0, 'a'},
        // The ends of these two are valid either way but differ from
        // dmtxwrite's (two values left: we pad their triple where dmtxwrite
        // unlatches; one codeword left: we pad without an unlatch, as the
        // reader's implied return to ASCII allows), so the whole-triple
        // variants carry the module comparison.
        tModeCase{"c40", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ABCDEFGHIJ", 'C', 0, 0},
        tModeCase{"c40_triples", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ABCDEFGH", 'C', 0, 'c'},
        tModeCase{"text", "the quick brown fox jumps over the lazy dog 0123", 'T', 0, 't'},
        tModeCase{"x12", "*>\r0123ABC*>\rXYZ*>\r456*>\rDEF*>\r789", 'X', 0, 'x'},
        tModeCase{"edifact", "!\"#$%&'()*+,-./:;<=>?@[\\]^!\"#$%&'()*+,-./:;<=>?@[\\]^", 'E', 0, 'e'},
        tModeCase{"edifact_tail", "!#%&()*+,-./:;<=>?@[\\]^&A", 'E', 0, 'e'},
        tModeCase{"base256", randomBytes(120, 1), 'B', 0, '8'},
        tModeCase{"latin1", "Gr\xFC\xDF" "e aus M\xFCnchen \xE4\xF6\xFC\xC4\xD6\xDC", 'A', 0, 'a'},
        tModeCase{"mixed", "ABC123def456GHI*>\rXYZ!\"#$%&'()hello WORLD 42", 'A', 0, 0},
        tModeCase{"c40_shifts", "ABC\x01\x02!@[`{}~\x7F" "DEFGHI", 'C', 0, 0},
        tModeCase{"c40_shift_triples", "ABC\x01\x02!@[`{}~\x7F" "DEFGHIJKLM", 'C', 0, 'c'},
        tModeCase{"text_upper_shift", "abc\xE9\xE8" "defghijklmnop", 'T', 0, 't'},
        tModeCase{"digits_144", digits(3000), 'A', 144, 'a'},
        tModeCase{"base256_144", randomBytes(1500, 2), 'B', 144, '8'},
        tModeCase{"base256_long_header", randomBytes(300, 3), 'B', 0, '8'}),
    [](const ::testing::TestParamInfo<tModeCase>& i) { return std::string(i.param.name); });

const int kSizes[30][3] = {  // rows, columns, data codewords
    {10, 10, 3},    {12, 12, 5},    {8, 18, 5},     {14, 14, 8},    {8, 32, 10},    {16, 16, 12},
    {12, 26, 16},   {18, 18, 18},   {20, 20, 22},   {12, 36, 22},   {22, 22, 30},   {16, 36, 32},
    {24, 24, 36},   {26, 26, 44},   {16, 48, 49},   {32, 32, 62},   {36, 36, 86},   {40, 40, 114},
    {44, 44, 144},  {48, 48, 174},  {52, 52, 204},  {64, 64, 280},  {72, 72, 368},  {80, 80, 456},
    {88, 88, 576},  {96, 96, 696},  {104, 104, 816}, {120, 120, 1050}, {132, 132, 1304}, {144, 144, 1558}};

// Every one of the 30 sizes, asked for by its size, filled with digit pairs.
TEST(DataMatrixSizes, EverySizeDecodes) {
    for (const auto& s : kSizes) {
        // a short tail of text so that the symbol also carries padding
        const std::string text = digits(size_t(2 * s[2] - 4)) + "a";
        tEncoded e;
        encode(e, text, false, false, s[1], s[0]);
        ASSERT_NE(e.grid, nullptr) << s[0] << "x" << s[1];
        EXPECT_EQ(e.w, s[1] + 2);
        EXPECT_EQ(e.h, s[0] + 2);
        EXPECT_EQ(e.capacity, s[2]);
        EXPECT_EQ(decode(e, std::to_string(s[0]) + "x" + std::to_string(s[1])), text);
    }
}

// ASCII data in every size gives exactly the modules of an independent
// encoder: codewords, padding, error correction, placement and finders.
TEST(DataMatrixSizes, EverySizeMatchesAnIndependentEncoder) {
    for (int i = 0; i < 30; ++i) {
        const int rows = kSizes[i][0];
        const int columns = kSizes[i][1];
        std::string text;
        for (int k = 0; k < std::max(1, kSizes[i][2] - 3); ++k) text += char('a' + (k * 5) % 26);
        tEncoded e;
        char* all = (char*)std::malloc(text.size() + 1);
        std::memset(all, 'A', text.size());
        all[text.size()] = 0;
        e.encoding = all;
        e.w = columns;
        e.h = rows;
        e.grid = iec16022ecc200_opts(&e.w, &e.h, &e.encoding, int(text.size()), (const unsigned char*)text.data(),
                                     nullptr, nullptr, nullptr, tstEcc200Options{0, 1});
        ASSERT_NE(e.grid, nullptr);
        const std::vector<std::string> reference =
            referenceGrid(text, 'a', std::to_string(rows) + "x" + std::to_string(columns));
        ASSERT_EQ(int(reference.size()), rows) << rows << "x" << columns;
        const std::vector<std::string> ours = rowsOf(e.grid, columns, rows);
        for (int y = 0; y < rows; ++y)
            EXPECT_EQ(ours[size_t(y)], reference[size_t(y)]) << rows << "x" << columns << " row " << y;
    }
}

TEST(DataMatrixSizes, ChoosesSizeAsDocumented) {
    {
        tEncoded e;
        encode(e, "123456", true, true);
        ASSERT_NE(e.grid, nullptr);
        EXPECT_EQ(e.w, 10);
        EXPECT_EQ(e.h, 10);
        EXPECT_EQ(e.used, 3);
        EXPECT_EQ(e.capacity, 3);
        EXPECT_EQ(e.ecc, 5);
    }
    // exactly 10 codewords: no square size has 10, 8x32 does
    {
        tEncoded e;
        encode(e, digits(20), false, true);
        ASSERT_NE(e.grid, nullptr);
        EXPECT_EQ(e.w, 32);
        EXPECT_EQ(e.h, 8);
    }
    // 9 codewords without an exact fit: 14x14 holds only 8
    {
        tEncoded e;
        encode(e, digits(18), false, true);
        ASSERT_NE(e.grid, nullptr);
        EXPECT_EQ(e.w, 32);
        EXPECT_EQ(e.h, 8);
    }
    // the same variable for W and H asks for a square symbol
    {
        int wh = 0;
        const std::string text = digits(20);
        unsigned char* grid = iec16022ecc200_opts(&wh, &wh, nullptr, int(text.size()),
                                                  (const unsigned char*)text.data(), nullptr, nullptr, nullptr,
                                                  tstEcc200Options{0, 1});
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(wh, 16);
        std::free(grid);
    }
    // 144x144 holds 1558 codewords; one digit pair more fits no size
    {
        tEncoded e;
        encode(e, digits(3116), true, true);
        ASSERT_NE(e.grid, nullptr);
        EXPECT_EQ(e.w, 144);
        tEncoded tooLong;
        testing::internal::CaptureStderr();
        encode(tooLong, digits(3117), true, true);
        EXPECT_EQ(tooLong.grid, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot find suitable size, barcode too long\n");
    }
}

TEST(DataMatrixOptions, QuietZoneIsOneLightModule) {
    tEncoded with;
    tEncoded without;
    encode(with, "quiet zone", true, false);
    encode(without, "quiet zone", true, true);
    ASSERT_NE(with.grid, nullptr);
    ASSERT_NE(without.grid, nullptr);
    ASSERT_EQ(with.w, without.w + 2);
    ASSERT_EQ(with.h, without.h + 2);
    for (int x = 0; x < with.w; ++x) {
        EXPECT_EQ(with.grid[x], 0);
        EXPECT_EQ(with.grid[(with.h - 1) * with.w + x], 0);
    }
    for (int y = 0; y < with.h; ++y) {
        EXPECT_EQ(with.grid[y * with.w], 0);
        EXPECT_EQ(with.grid[y * with.w + with.w - 1], 0);
    }
    for (int y = 0; y < without.h; ++y)
        for (int x = 0; x < without.w; ++x)
            EXPECT_EQ(without.grid[y * without.w + x], with.grid[(y + 1) * with.w + x + 1]);
    // finder pattern: solid left column and bottom row, top row starts dark
    for (int y = 0; y < without.h; ++y) EXPECT_EQ(without.grid[y * without.w], 1);
    for (int x = 0; x < without.w; ++x) {
        EXPECT_EQ(without.grid[(without.h - 1) * without.w + x], 1);
        EXPECT_EQ(without.grid[x], x % 2 == 0 ? 1 : 0);
    }
}

TEST(DataMatrixOptions, GivenEncodationIsUsed) {
    const std::string text = "ABCDEF";
    char given[] = "CCCCCC";
    char* encoding = given;
    int w = 0;
    int h = 0;
    unsigned char* grid = iec16022ecc200_opts(&w, &h, &encoding, int(text.size()), (const unsigned char*)text.data(),
                                              nullptr, nullptr, nullptr, tstEcc200Options{1, 0});
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(encoding, given);
    tEncoded e;
    e.grid = grid;
    e.w = w;
    e.h = h;
    EXPECT_EQ(decode(e, "given_c40"), text);
}

// Encodations given by the caller that end C40, Text, X12 or EDIFACT runs
// inside a group still give symbols that decode.
TEST(DataMatrixOptions, GivenEncodationsWithOpenGroupsDecode) {
    struct {
        const char* text;
        const char* encoding;
    } cases[] = {
        {"ABCDE", "CCCCC"},        {"ABCDEFG", "CCCCAAA"}, {"abcd", "TTTT"},       {"ABCD12", "XXXXAA"},
        {"ABCDEFGHIJ", "EEEEEEEEEE"}, {"ABCDE", "EEEEE"},  {"AB", "EE"},           {"ABCDEFG", "EEEEEAA"},
        {"A\xC1" "BC", "CCCC"},    {"12345678", "BBBBAAAA"}, {"hello", "bbbbb"},
    };
    int k = 0;
    for (const auto& c : cases) {
        for (int sizeIndex = 0; sizeIndex < 2; ++sizeIndex) {
            char* encoding = const_cast<char*>(c.encoding);
            // automatic size, and a size with room to spare
            int w = sizeIndex ? 16 : 0;
            int h = sizeIndex ? 16 : 0;
            const int length = int(std::strlen(c.text));
            unsigned char* grid = iec16022ecc200_opts(&w, &h, &encoding, length, (const unsigned char*)c.text,
                                                      nullptr, nullptr, nullptr, tstEcc200Options{1, 0});
            ASSERT_NE(grid, nullptr) << c.text << " " << c.encoding;
            tEncoded e;
            e.grid = grid;
            e.w = w;
            e.h = h;
            EXPECT_EQ(decode(e, "given" + std::to_string(k++)), c.text) << c.encoding << " size " << sizeIndex;
        }
    }
}

TEST(DataMatrixMessages, BadInputIsRefusedWithItsMessage) {
    struct {
        int w;
        int h;
        const char* text;
        const char* encoding;
        const char* message;
    } cases[] = {
        {11, 11, "abc", nullptr, "Invalid size 11x11\n"},
        {10, 10, "abcdefghijkl", nullptr, "Cannot make barcode fit 10x10\n"},
        {0, 0, "abc", "AA", "Encoding string too short\n"},
        {0, 0, "abc", "AQA", "Unknown encoding Q\n"},
        {0, 0, "abc", "XXX", "Cannot encode char 0x61 in X12\n"},
        {10, 10, "ABCDEFGH", "AAAAAAAA", "Barcode too long for 10x10 AAAAAAAA 3 bytes\n"},
    };
    for (const auto& c : cases) {
        int w = c.w;
        int h = c.h;
        char* encoding = const_cast<char*>(c.encoding);
        testing::internal::CaptureStderr();
        unsigned char* grid = iec16022ecc200_opts(&w, &h, c.encoding ? &encoding : nullptr, int(std::strlen(c.text)),
                                                  (const unsigned char*)c.text, nullptr, nullptr, nullptr,
                                                  tstEcc200Options{1, 0});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(grid, nullptr);
        std::free(grid);
    }
}

TEST(DataMatrixCodewords, PaddingAndRandomisation) {
    // "A" in a 10x10 symbol: 'A' + 1, pad 129, then the 253-state pad of position 3
    unsigned char cw[3];
    int used = -1;
    ASSERT_EQ(ecc200encode(cw, 3, (const unsigned char*)"A", 1, "A", &used), 1);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(cw[0], 66);
    EXPECT_EQ(cw[1], 129);
    EXPECT_EQ(cw[2], (129 + ((149 * 3) % 253) + 1) % 254);
    // digit pairs and the upper shift
    unsigned char cw2[5];
    ASSERT_EQ(ecc200encode(cw2, 5, (const unsigned char*)"12\xE9", 3, "AAA", &used), 1);
    EXPECT_EQ(cw2[0], 130 + 12);
    EXPECT_EQ(cw2[1], 235);
    EXPECT_EQ(cw2[2], 0xE9 - 127);
    EXPECT_EQ(used, 3);
    // does not fit
    EXPECT_EQ(ecc200encode(cw2, 2, (const unsigned char*)"abc", 3, "AAA", nullptr), 0);
}

TEST(DataMatrixInput, TooLongForTheOptimiser) {
    const std::string text(3117, 'a');
    tEncoded e;
    testing::internal::CaptureStderr();
    encode(e, text, true, false);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(e.grid, nullptr);
}

// Random texts over alphabets that favour each mode: every symbol the
// optimiser sizes is encodable and decodes.
TEST(DataMatrixRandom, OptimisedSymbolsDecode) {
    const char* alphabets[] = {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ", "abcdefghijklmnopqrstuvwxyz0123456789 ",
                               "*>\rABCXYZ0123456789 ", "!\"#$%&'()*+,-./:;<=>?@[\\]^ABC", "0123456789",
                               "AB12ab!*\r\xE4\xFC"};
    std::mt19937 rng(7);
    int k = 0;
    for (const char* alphabet : alphabets) {
        const size_t n = std::strlen(alphabet);
        for (int round = 0; round < 6; ++round) {
            std::string text;
            const size_t length = 1 + rng() % 60;
            for (size_t i = 0; i < length; ++i) text += alphabet[rng() % n];
            for (int square = 0; square < 2; ++square) {
                tEncoded e;
                encode(e, text, square == 1, false);
                ASSERT_NE(e.grid, nullptr) << text;
                EXPECT_EQ(decode(e, "random" + std::to_string(k++)), text) << e.encoding;
            }
        }
    }
}

TEST(ReedSolomon, CorrectsUpToHalfTheErrorCodewords) {
    rs_init(301, 10, 1);
    unsigned char block[18] = {10, 20, 30, 40, 50, 60, 70, 80};
    rs_encode(8, block, nullptr);
    unsigned char original[18];
    std::memcpy(original, block, sizeof(block));
    EXPECT_EQ(rs_correct(8, block), 0);

    block[0] ^= 0x55;
    block[5] ^= 0x01;
    block[9] ^= 0xFF;
    block[17] ^= 0x80;
    block[12] ^= 0x33;
    EXPECT_EQ(rs_correct(8, block), 5);
    EXPECT_EQ(std::memcmp(block, original, sizeof(block)), 0);

    for (int i = 0; i < 7; ++i) block[i * 2] ^= 0x11;
    EXPECT_EQ(rs_correct(8, block), -1);
}

TEST(ReedSolomon, KnownCodewordsOfASymbol) {
    // ASCII "123456" in a 10x10 symbol: data 142 164 186, error codewords
    // computed over GF(256) with the field polynomial 301
    rs_init(301, 5, 1);
    const unsigned char data[3] = {142, 164, 186};
    unsigned char ecc[5];
    rs_encode(3, data, ecc);
    const unsigned char expected[5] = {114, 25, 5, 88, 102};
    EXPECT_EQ(std::memcmp(ecc, expected, 5), 0);
}

} // namespace
