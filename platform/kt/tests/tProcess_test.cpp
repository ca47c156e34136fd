/*
 * Checks the command runner. run executes a program with its arguments passed as given, without a
 * shell, and reports the exit status, -1 for a program that cannot start and -2 after a timeout.
 * start runs a program in the background with its output appended to a file. A
 * ScopedRecordingRunner replaces real execution with recorded calls and canned answers.
 */
#include "kt/tProcess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "testsupport/temp_dir.h"

TEST(CommandRunner, RunsAProgramWithArgumentsVerbatim) {
    // The space, dollar sign and semicolon reach printf unchanged, where a shell would have split
    // or expanded them.
    kt::CommandResult r = kt::commandRunner().run({"printf", "%s|", "a b", "$(id)", ";rm"}, 5000);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "a b|$(id)|;rm|");
}

TEST(CommandRunner, ReportsExitStatusAndMissingPrograms) {
    EXPECT_EQ(kt::commandRunner().run({"false"}, 5000).status, 1);
    EXPECT_EQ(kt::commandRunner().run({"/nonexistent/program"}, 5000).status, -1);
    EXPECT_EQ(kt::commandRunner().run({"no-such-program-anywhere"}, 5000).status, -1);
    EXPECT_FALSE(kt::commandRunner().start({"/nonexistent/program"}));
}

TEST(CommandRunner, TimeOutKillsTheProgram) {
    kt::CommandResult r = kt::commandRunner().run({"sleep", "30"}, 100);
    EXPECT_EQ(r.status, -2);
}

// A started program's output is appended to the named file, which is
// created private to its owner.
TEST(CommandRunner, StartedProgramAppendsItsOutputToAFile) {
    testsupport::TempDir dir;
    // The semicolon in the file name stays part of the name and is never run as a command.
    const std::string log = dir.path() + "/dial log; rm x";
    const auto content = [&] {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const auto waitFor = [&](const std::string& expected) {
        // Polls for up to about ten seconds, since the background program finishes at its own
        // pace.
        for (int i = 0; i < 500 && content() != expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return content();
    };
    ASSERT_TRUE(kt::commandRunner().start({"echo", "one"}, log));
    EXPECT_EQ(waitFor("one\n"), "one\n");
    ASSERT_TRUE(kt::commandRunner().start({"echo", "two"}, log));
    EXPECT_EQ(waitFor("one\ntwo\n"), "one\ntwo\n");
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(tProcess, ShellLineIsTheJobOfCommand) {
    int status = 99;
    // command_ takes a whole line and runs it through a shell, so both echo commands run.
    tString out = tProcess::command_("echo one; echo two", 5000, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "one\ntwo\n");
}

TEST(RecordingRunner, RecordsInsteadOfRunning) {
    kt::ScopedRecordingRunner rec;
    kt::CommandResult df;
    df.status = 0;
    df.output = "42%";
    rec->answer("df", df);
    EXPECT_EQ(kt::commandRunner().run({"df", "/"}, 100).output, "42%");
    EXPECT_TRUE(tProcess::commandWithoutResponse("reboot"));
    auto calls = rec->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"df", "/"}));
    // commandWithoutResponse is recorded as a /bin/sh -c call with the whole line as one argument.
    EXPECT_EQ(calls[1], (std::vector<std::string>{"/bin/sh", "-c", "reboot"}));
}
