#pragma once
// The unit tests the bench runs on the board: the protocol library's time
// slots, the base library and the image library's symbols, each a tTest
// whose runTest() is true when every check passed.
#include "tTest.h"

class tProtocolTest : public tTest {
public:
    explicit tProtocolTest(Sink sink) : tTest(sink, "protocol    ") {}
    bool runTest();
};

class tStringTest : public tTest {
public:
    explicit tStringTest(Sink sink) : tTest(sink, "tString     ") {}
    bool runTest();
};

class tStringListTest : public tTest {
public:
    explicit tStringListTest(Sink sink) : tTest(sink, "tStringList ") {}
    bool runTest();
};

class tStringMapTest : public tTest {
public:
    explicit tStringMapTest(Sink sink) : tTest(sink, "tStringMap  ") {}
    bool runTest();
};

class tBlobTest : public tTest {
public:
    explicit tBlobTest(Sink sink) : tTest(sink, "tBlob       ") {}
    bool runTest();
};

class tThreadTest : public tTest {
public:
    explicit tThreadTest(Sink sink) : tTest(sink, "tThread     ") {}
    bool runTest();
};

// Writes its file "libjson.json" into directory.
class tJsonTest : public tTest {
public:
    tJsonTest(Sink sink, const tString& directory) : tTest(sink, "tJson       "), directory_(directory) {}
    bool runTest();

private:
    tString directory_;
};

// Sets the system clock to its own time, unless keepClock: then that check
// is skipped (for runs off the board, where the clock is the host's).
class tTimeTest : public tTest {
public:
    tTimeTest(Sink sink, bool keepClock) : tTest(sink, "tTime       "), keepClock_(keepClock) {}
    bool runTest();

private:
    bool keepClock_;
};

// Writes "qr.png" and "dm.png" into directory.
class tQrTest : public tTest {
public:
    tQrTest(Sink sink, const tString& directory) : tTest(sink, "tImage::QR  "), directory_(directory) {}
    bool runTest();

private:
    tString directory_;
};

// Runners: each prints its test's lines, "something went wrong" when it
// failed, and returns 1 for a failure, 0 for success.  Their options, after
// "-unit": "-dir=<directory>" for the files the tests write (default
// /var/tmp) and "-keepClock" to keep the time test from setting the clock.
int testProtocol(int argc, char** argv);
int testString(int argc, char** argv);
int testStringList(int argc, char** argv);
int testStringMap(int argc, char** argv);
int testBlob(int argc, char** argv);
int testThread(int argc, char** argv);
int testJSON(int argc, char** argv);
int testTime(int argc, char** argv);
int testQr(int argc, char** argv);
// All of them in order; prints "all successful" or "ERRORs occured" and
// returns the number of failed tests.
int testAll(int argc, char** argv);
