#pragma once
// Standard output sent to /dev/null while the object lives: the libraries'
// progress lines (PDF pages, the departure delay format) would otherwise be
// timed with the work.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved_;
};
