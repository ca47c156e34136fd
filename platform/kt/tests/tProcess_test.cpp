#include "kt/tProcess.h"

#include <gtest/gtest.h>

TEST(CommandRunner, RunsAProgramWithArgumentsVerbatim) {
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

TEST(tProcess, ShellLineIsTheJobOfCommand) {
    int status = 99;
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
    EXPECT_EQ(calls[1], (std::vector<std::string>{"/bin/sh", "-c", "reboot"}));
}
