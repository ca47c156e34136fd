// CRC check values and the LZSS coder.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pl_crc.h"
#include "pl_lzss.h"

namespace {

// The usual nine-digit CRC check string.
const uint8_t kCheck[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

// Both CRCs start from all ones. The expected values are the standard check values for this
// string.
TEST(Crc, CheckValues) {
    EXPECT_EQ(crc16_init, 0xFFFF);
    EXPECT_EQ(crc32_init, 0xFFFFFFFFu);
    EXPECT_EQ(crc16_run(crc16_init, kCheck, 9), 0x29B1);
    EXPECT_EQ(crc32_mpeg2(crc32_init, kCheck, 9), 0x0376E6E7u);
    // Continuing a CRC over a second part gives the CRC of the whole.
    EXPECT_EQ(crc16_run(crc16_run(crc16_init, kCheck, 4), kCheck + 4, 5), 0x29B1);
    EXPECT_EQ(crc32_mpeg2(crc32_mpeg2(crc32_init, kCheck, 3), kCheck + 3, 6), 0x0376E6E7u);
}

TEST(Crc, SwappedVariantsTakeBytesPairwiseExchanged) {
    const uint8_t swapped[] = {'2', '1', '4', '3', '6', '5', '8', '7'};
    // The swapped variants read each byte pair in exchanged order, so exchanged input gives the
    // plain CRC.
    EXPECT_EQ(crc16_run_swaped(crc16_init, swapped, 8), crc16_run(crc16_init, kCheck, 8));
    EXPECT_EQ(crc32_mpeg2_swaped(crc32_init, swapped, 8), crc32_mpeg2(crc32_init, kCheck, 8));
    // An odd last byte is left out.
    EXPECT_EQ(crc32_mpeg2_swaped(crc32_init, kCheck, 9), crc32_mpeg2_swaped(crc32_init, kCheck, 8));
}

// CRC-32/MPEG-2 one bit at a time, straight from the polynomial.
uint32_t bitwiseCrc32(uint32_t crc, const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes) {
        // Works MSB first, with no reflection and no final XOR, so it has to match crc32_mpeg2 for
        // any starting value.
        crc ^= uint32_t(byte) << 24;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

TEST(Crc, EveryLengthAndStartGivesThePolynomialsCrc) {
    // Lengths and starts around the four-byte steps, plain and pairwise exchanged.
    std::vector<uint8_t> data(300);
    // Mixes i with i / 8 so that neighbouring bytes differ in no simple pattern.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 151 + (i >> 3) * 7);
    for (size_t start = 0; start < 5; ++start) {
        for (size_t length = 0; length < 40; ++length) {
            const std::vector<uint8_t> part(data.begin() + long(start), data.begin() + long(start + length));
            EXPECT_EQ(bitwiseCrc32(crc32_init, part), crc32_mpeg2(crc32_init, data.data() + start, length))
                << start << "+" << length;
            std::vector<uint8_t> exchanged;
            // A trailing odd byte is left out, as the swapped variant does. A start value other
            // than all ones checks that init is honoured.
            for (size_t i = 0; i + 1 < length; i += 2) {
                exchanged.push_back(part[i + 1]);
                exchanged.push_back(part[i]);
            }
            EXPECT_EQ(bitwiseCrc32(0x12345678u, exchanged),
                      crc32_mpeg2_swaped(0x12345678u, data.data() + start, length))
                << start << "+" << length;
        }
    }
    EXPECT_EQ(bitwiseCrc32(crc32_init, data), crc32_mpeg2(crc32_init, data.data(), data.size()));
}

// in is read from pos onward; out collects written bytes. failAfter makes writes fail once out
// holds that many bytes, and its default is never reached.
struct Bytes {
    const std::vector<uint8_t>* in;
    size_t pos = 0;
    std::vector<uint8_t> out;
    size_t failAfter = size_t(-1);
};

int readByte(void* ctx) {
    auto* b = static_cast<Bytes*>(ctx);
    // -1 marks the end of the input.
    if (b->pos >= b->in->size()) return -1;
    return (*b->in)[b->pos++];
}

int writeByte(int byte, void* ctx) {
    auto* b = static_cast<Bytes*>(ctx);
    // The decoder's writer fails with -2. The encoder's writer below fails with -1.
    if (b->out.size() >= b->failAfter) return -2;
    b->out.push_back(uint8_t(byte));
    return 0;
}

int writeByteEncoder(int byte, void* ctx) {
    auto* b = static_cast<Bytes*>(ctx);
    if (b->out.size() >= b->failAfter) return -1;
    b->out.push_back(uint8_t(byte));
    return 0;
}

// Defaults to a 2^7-byte window and 4 length bits. The buffer is freed whatever happens, and
// whatever was written, even on failure, is copied out.
int decode(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int ei = 7, int ej = 4) {
    lzss_state s;
    lzss_init(&s, ei, ej);
    if (lzss_alloc_buffer(&s)) return -1;
    Bytes b;
    b.in = &in;
    lzss_io io{readByte, &b, writeByte, &b};
    int r = lzss_decode(&s, &io);
    lzss_free_buffer(&s);
    out = b.out;
    return r;
}

int encode(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int ei = 7, int ej = 4) {
    lzss_state s;
    lzss_init(&s, ei, ej);
    if (lzss_alloc_buffer(&s)) return -1;
    Bytes b;
    b.in = &in;
    lzss_io io{readByte, &b, writeByteEncoder, &b};
    int r = lzss_encode(&s, &io);
    lzss_free_buffer(&s);
    out = b.out;
    return r;
}

TEST(Lzss, InitSizes) {
    lzss_state s;
    EXPECT_EQ(lzss_init(&s, 7, 4), 0);
    // ei 7 gives a 128-byte ring, and ej 4 gives f = 17.
    EXPECT_EQ(s.n, 128u);
    EXPECT_EQ(s.f, 17u);
    EXPECT_EQ(s.enc_bit_mask, 128u);
    EXPECT_EQ(s.dec_bit_mask, 0u);
    EXPECT_EQ(lzss_init(&s, 32, 40), 0);
    // Oversized parameters give n 0 and f 1. Allocation then fails with -1 and decoding refuses.
    EXPECT_EQ(s.n, 0u);
    EXPECT_EQ(s.f, 1u);
    EXPECT_EQ(lzss_alloc_buffer(&s), -1);
    std::vector<uint8_t> out;
    Bytes b;
    std::vector<uint8_t> in;
    b.in = &in;
    lzss_io io{readByte, &b, writeByte, &b};
    EXPECT_EQ(lzss_decode(&s, &io), -1);  // no usable window
}

TEST(Lzss, DecoderExamples) {
    std::vector<uint8_t> out;
    // 0xA0 starts with flag bit 1 for a literal but holds only seven of its eight bits, so nothing
    // is output.
    EXPECT_EQ(decode({0xA0}, out), 0);
    EXPECT_TRUE(out.empty());
    // The second byte completes 0x41. Its six remaining zero bits start a match but cannot hold
    // the 11 bits of position and length, so decoding ends cleanly.
    EXPECT_EQ(decode({0xA0, 0x80}, out), 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x41}));
    // Literal 'A', then a match at its ring position with j = 15: 17 more.
    EXPECT_EQ(decode({0xA0, 0xB7, 0xF8}, out), 0);
    EXPECT_EQ(out, std::vector<uint8_t>(18, 0x41));
    // A match into the zeroed start of the ring.
    EXPECT_EQ(decode({0x00, 0xF0}, out), 0);
    EXPECT_EQ(out, std::vector<uint8_t>(17, 0x00));
}

TEST(Lzss, EncoderProducesTheKnownStream) {
    std::vector<uint8_t> out;
    EXPECT_EQ(encode(std::vector<uint8_t>(18, 0x41), out), 0);
    // The encoder emits exactly the stream the decoder test expects.
    EXPECT_EQ(out, (std::vector<uint8_t>{0xA0, 0xB7, 0xF8}));
    EXPECT_EQ(encode({}, out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(Lzss, RoundTripOfManySizes) {
    // The sizes sit around f (17), the 128-byte window and powers of two. ei 10 repeats the set
    // with a 1024-byte window.
    const size_t sizes[] = {1, 2, 3, 16, 17, 18, 111, 127, 128, 129, 238, 255, 256, 257, 1000, 4095, 10007};
    uint32_t x = 12345;
    for (int ei : {7, 10}) {
        for (size_t n : sizes) {
            for (int kind = 0; kind < 3; ++kind) {
                std::vector<uint8_t> data(n);
                for (size_t i = 0; i < n; ++i) {
                    // The fixed seed makes the data identical on every run.
                    x = x * 1103515245u + 12345u;
                    uint8_t random = uint8_t(x >> 16);
                    // random bytes; few symbols (many matches); long runs
                    data[i] = kind == 0 ? random : kind == 1 ? uint8_t(random & 3) : uint8_t((i / 40) & 0xFF);
                }
                std::vector<uint8_t> packed, unpacked;
                ASSERT_EQ(encode(data, packed, ei, 4), 0);
                ASSERT_EQ(decode(packed, unpacked, ei, 4), 0);
                ASSERT_EQ(unpacked, data) << "ei " << ei << " size " << n << " kind " << kind;
                // Runs of 40 equal bytes must pack below a quarter of their size.
                if (kind == 2 && n > 1000) {
                    EXPECT_LT(packed.size(), n / 4);
                }
            }
        }
    }
}

TEST(Lzss, OutputErrorsStopTheCoder) {
    std::vector<uint8_t> data(500, 7);
    lzss_state s;
    lzss_init(&s, 7, 4);
    ASSERT_EQ(lzss_alloc_buffer(&s), 0);
    Bytes b;
    b.in = &data;
    // The encoder fails when writing its third byte and returns -1.
    b.failAfter = 2;
    lzss_io io{readByte, &b, writeByteEncoder, &b};
    EXPECT_EQ(lzss_encode(&s, &io), -1);
    lzss_free_buffer(&s);
    lzss_init(&s, 7, 4);
    ASSERT_EQ(lzss_alloc_buffer(&s), 0);
    std::vector<uint8_t> stream = {0xA0, 0xB7, 0xF8};
    Bytes d;
    d.in = &stream;
    // The decoder fails on its sixth output byte and returns -1, even though the writer returned
    // -2.
    d.failAfter = 5;
    lzss_io io2{readByte, &d, writeByte, &d};
    EXPECT_EQ(lzss_decode(&s, &io2), -1);
    lzss_free_buffer(&s);
}

} // namespace
