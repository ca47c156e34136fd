// The holder of a listening port, from a socket table and process
// directories laid out like the kernel's.
#include <gtest/gtest.h>

#include <unistd.h>

#include "../src/port_holder.h"
#include "testsupport/temp_dir.h"

namespace {

using testsupport::TempDir;

const char kHeader[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// A process directory whose descriptor 3 is the socket of inode.
void process(const TempDir& proc, const std::string& pid, const std::string& name, const std::string& inode) {
    proc.dir(pid + "/fd");
    proc.file(pid + "/comm", name + "\n");
    ASSERT_EQ(0, symlink(("socket:[" + inode + "]").c_str(), proc.name(pid + "/fd/3").c_str()));
}

TEST(PortHolder, NamesTheProcessOfTheListeningSocket) {
    TempDir proc;
    proc.dir("net");
    // Port 0x1F90 = 8080: one connected socket (state 01) and one listening
    // (0A) on IPv6; an unrelated listener on 0x1F91.
    proc.file("net/tcp", std::string(kHeader) +
                             "   0: 0100007F:1F90 0100007F:D431 01 00000000:00000000 00:00000000 00000000  0 0 111 1\n"
                             "   1: 00000000:1F91 00000000:0000 0A 00000000:00000000 00:00000000 00000000  0 0 222 1\n");
    proc.file("net/tcp6", std::string(kHeader) +
                              "   0: 00000000000000000000000000000000:1F90 00000000000000000000000000000000:0000 0A "
                              "00000000:00000000 00:00000000 00000000  0 0 333 1\n");
    process(proc, "40", "client", "111");
    process(proc, "41", "other", "222");
    process(proc, "42", "busybox httpd", "333");
    EXPECT_EQ("busybox httpd (pid 42)", sync_port::holderOf(8080, proc.path()));
    EXPECT_EQ("other (pid 41)", sync_port::holderOf(8081, proc.path()));
    // Nobody listens, or the process is not to be seen.
    EXPECT_EQ("an unknown program", sync_port::holderOf(8082, proc.path()));
    proc.file("net/tcp", std::string(kHeader) +
                             "   0: 00000000:1F92 00000000:0000 0A 00000000:00000000 00:00000000 00000000  0 0 444 1\n");
    EXPECT_EQ("an unknown program", sync_port::holderOf(8082, proc.path()));
    EXPECT_EQ("an unknown program", sync_port::holderOf(8080, proc.name("missing")));
}

} // namespace
