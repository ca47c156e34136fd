// The byte-buffer checks.  The base library's tBlob keeps its bytes in a
// vector; prepending goes through that vector.
#include <cstring>
#include <memory>

#include "kt/sha1.h"
#include "kt/tBlob.h"
#include "unit_tests.h"

namespace {

const char kWorld[] = "World";                        // 6 bytes with the zero
const char kUnderworld[] = "hello underworld!";       // 18 bytes with the zero
const char kRules[] = "luVorn_rulez";
// SHA-1 of the 12 bytes of kRules.
const char kRulesSha1[] = "B3E47FF097CF64509C8EF6E483314C266FB59D71";

// True when the blob starts with text including its terminating zero; the blob may hold more bytes
// after it.
bool holds(const tBlob& b, const char* text) {
    const size_t n = strlen(text);
    return b.size() >= n + 1 && memcmp(b.getBuf(), text, n + 1) == 0;
}

// Hashes every byte of the blob; the callers compare the result without regard to case.
tString sha1Of(const tBlob& b) {
    SHA1 sha;
    sha.Input(b.getBuf(), b.size());
    return sha.Result();
}

} // namespace

bool tBlobTest::runTest() {
    // Each check is combined with &=, so every check still runs after one fails.
    bool ok = true;
    const char* sizeText = "uint32_t tBlob::size( void ) const";

    auto heap = std::make_unique<tBlob>();
    ok &= check(heap != nullptr && heap->empty(), "tBlob::tBlob( void ) // constructor");
    // sizeof takes the zero too, so the blob holds 6 bytes.
    heap->setBlob(kWorld, sizeof kWorld);
    ok &= check(holds(*heap, kWorld), "bool tBlob::setBlob( const uint8_t * cpu8Blob, uint32_t u32Length_ ) // ret = true, cpu8Blob = valid ptr, u32Length_ = valid length");
    ok &= check(heap->size() == 6, sizeText);
    // Setting a blob from its own bytes must leave them intact.
    heap->setBlob(heap->getBuf(), heap->size());
    ok &= check(heap->size() == 6 && holds(*heap, kWorld), "bool tBlob::setBlob( const uint8_t * cpu8Blob, uint32_t u32Length_ ) // ret = false, cpu8Blob = own buf, u32Length_ = own length");

    const tBlob world(kWorld, sizeof kWorld);
    {
        const tBlob copy(world);
        ok &= check(holds(copy, kWorld), "tBlob::tBlob( const tBlob& k ) // [I] copy constructor");
        ok &= check(copy.size() == 6, sizeText);
    }
    {
        tBlob b(kUnderworld, sizeof kUnderworld);
        // Cleared first, so the 6 bytes of world replace an empty blob rather than the 18 bytes it
        // held.
        b.clear();
        b.setBlob(world.getBuf(), world.size());
        ok &= check(b.size() == 6, "void tBlob::setBlob( const tBlob * pBlob );");
    }
    {
        const tBlob* pointer = &world;
        // Copies through a pointer to a const blob; world itself stays unchanged.
        auto b = std::make_unique<tBlob>(*pointer);
        ok &= check(b != nullptr && holds(*b, kWorld), "tBlob::tBlob( tBlob * pBlob ) // constructor");
        ok &= check(b->size() == 6, sizeText);
    }
    {
        auto b = std::make_unique<tBlob>(kWorld, sizeof kWorld);
        ok &= check(b != nullptr && holds(*b, kWorld), "tBlob::tBlob( const uint8_t * cpu8Blob, uint32_t u32Length_ ) // constructor");
        ok &= check(b->size() == 6, sizeText);
    }
    {
        tBlob b(kUnderworld, sizeof kUnderworld);
        b = world;
        // Assigning over a longer blob must leave it equal to world, with no bytes left over from
        // the 18 it held.
        ok &= check(b == world, "tBlob & tBlob::operator=( const tBlob &k ) // [III] copy assignment");
    }
    {
        tBlob source(world), target(kUnderworld, sizeof kUnderworld);
        // After the move the source must be empty and the target must hold the source's bytes.
        target.clear();
        target = std::move(source);
        ok &= check(source.size() == 0 && holds(target, kWorld), "tBlob& tBlob::operator=( tBlob && other ) noexcept // [IV] move assignment");
    }
    {
        tBlob b;
        // Only the 5 letters are set, without the zero; appending '!' and then '\0' gives "World!"
        // with its terminator.
        b.setBlob(kWorld, 5);
        const char tail[] = {'!', '\0'};
        b.append(&tail[0], 1);
        b.append(&tail[1], 1);
        ok &= check(holds(b, "World!"), "void tBlob::append( char c );");
    }
    {
        tBlob b;
        b.setBlob(kWorld, 5);
        // 5 letters plus the 18 bytes with the zero give 23.
        b.append(kUnderworld, sizeof kUnderworld);
        ok &= check(b.size() == 23 && holds(b, "Worldhello underworld!"), "void tBlob::append( const uint8_t * cpu8Blob, uint32_t u32AppLength );");
    }
    {
        tBlob b;
        const tBlob other(kUnderworld, sizeof kUnderworld);
        b.setBlob(kWorld, 5);
        b.append(other.getBuf(), other.size());
        ok &= check(b.size() == 23 && holds(b, "Worldhello underworld!"), "void tBlob::append( tBlob * pBlob );");
    }
    {
        tBlob b(kUnderworld, sizeof kUnderworld);
        // Inserting the 5 letters in front of the 18 bytes gives 23, with the zero still at the
        // end.
        b.bytes().insert(b.bytes().begin(), kWorld, kWorld + 5);
        ok &= check(b.size() == 23 && holds(b, "Worldhello underworld!"), "void tBlob::prepend( const uint8_t * cpu8Blob, uint32_t u32PreLength );");
    }
    {
        tBlob b(kWorld, sizeof kWorld);
        // One byte in front of the 6 bytes of "World" gives "!World" with its zero.
        b.bytes().insert(b.bytes().begin(), '!');
        ok &= check(holds(b, "!World"), "void tBlob::prepend( char c );");
    }
    // The hash of a blob with no bytes must still match a fixed digest.
    ok &= check(equalsNoCase(sha1Of(tBlob()), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"), "tString tBlob::sha1( void ); //of epmty blob");
    // strlen leaves out the zero, so exactly the 12 bytes are hashed.
    ok &= check(equalsNoCase(sha1Of(tBlob(kRules, strlen(kRules))), kRulesSha1), "tString tBlob::sha1( void ); //of blob content: 'luVorn_rules'");
    return ok;
}
