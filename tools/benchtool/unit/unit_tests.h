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

// Sets the system clock only when setClock is true; otherwise it checks the
// conversion of a time's fields back into seconds instead.
class tTimeTest : public tTest {
public:
    tTimeTest(Sink sink, bool setClock) : tTest(sink, "tTime       "), setClock_(setClock) {}
    bool runTest();

private:
    bool setClock_;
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
// /var/tmp) and "-setClock" to let the time test set the clock (root only).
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
