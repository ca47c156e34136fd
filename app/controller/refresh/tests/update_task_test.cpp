/*
 * Tests tUpdateTask and tUpdateTaskList without the engine: validity, the match rule on bare name,
 * display and invert, dropping duplicates while the first request keeps its flags,
 * first-in-first-out order from getTask, and getTask on an empty list or a null pointer.
 */
#include <gtest/gtest.h>

#include "refresh/tUpdateTask.h"

namespace {

// Passes clear before invert, matching the list's argument order; the remaining flags stay false
// and the source fixed.
bool add(tUpdateTaskList& list, const char* file, uint8_t display, bool invert, bool clear = false,
         const char* id = "") {
    return list.addUpdateTask(file, display, clear, invert, false, false, UPD_SRC_WEB_SHOW_FILE, false, id, "");
}

TEST(UpdateTaskTest, ValidityNeedsAFileAndADisplayOtherThan255) {
    struct Case {
        const char* file;
        uint8_t display;
        bool valid;
    } cases[] = {{"a.png", 0, true}, {"", 0, false}, {"a.png", 255, false}, {"a.png", 254, true}};
    for (const Case& c : cases) {
        tUpdateTask t(c.file, c.display, false, false, false, false, UPD_SRC_NONE, false, "", "");
        EXPECT_EQ(c.valid, t.isValid()) << c.file << " " << int(c.display);
    }
    tUpdateTask t("a.png", 1, false, false, false, false, UPD_SRC_NONE, false, "", "");
    t.setInvalid();
    EXPECT_FALSE(t.isValid());
    EXPECT_TRUE(t.filename().empty());
    EXPECT_EQ(255, t.logicalDisplay());
}

TEST(UpdateTaskTest, SameRequestIsBareNameDisplayAndInvert) {
    tUpdateTask t("/work/dir/a.png", 1, true, false, true, true, UPD_SRC_SLIDESHOW, true, "x", "speak");
    EXPECT_EQ("a.png", t.filenameWithoutPath());
    EXPECT_TRUE(t.compare("a.png", 1, false));
    EXPECT_TRUE(t.compare("/other/a.png", 1, false));
    EXPECT_FALSE(t.compare("a.png", 2, false));
    EXPECT_FALSE(t.compare("a.png", 1, true));
    EXPECT_FALSE(t.compare("b.png", 1, false));
}

TEST(UpdateTaskListTest, DuplicatesAreDroppedAndTheQueuedTaskKeepsItsFlags) {
    tUpdateTaskList list;
    EXPECT_TRUE(add(list, "a.png", 0, false, false, "first"));
    // A duplicate with another id and clear set is refused; the queued task still reports "first"
    // and clear false.
    EXPECT_FALSE(add(list, "a.png", 0, false, true, "second"));
    // Only the directory differs, so it matches and is refused.
    EXPECT_FALSE(add(list, "/work/a.png", 0, false));
    // Differing in invert or display makes a new task, giving three in all.
    EXPECT_TRUE(add(list, "a.png", 0, true));
    EXPECT_TRUE(add(list, "a.png", 1, false));
    EXPECT_EQ(3u, list.count());

    // A default-constructed task serves as the target that getTask overwrites.
    tUpdateTask t;
    ASSERT_TRUE(list.getTask(&t));
    EXPECT_EQ("first", t.id());
    EXPECT_FALSE(t.clearScreen());
    ASSERT_TRUE(list.getTask(&t));
    EXPECT_TRUE(t.invert());
    ASSERT_TRUE(list.getTask(&t));
    EXPECT_EQ(1, t.logicalDisplay());
    EXPECT_EQ(0u, list.count());
}

TEST(UpdateTaskListTest, GetTaskOnEmptyListLeavesTheCallersTask) {
    tUpdateTaskList list;
    tUpdateTask t("kept.png", 3, false, false, false, false, UPD_SRC_SLIDESHOW, false, "id", "");
    // Nothing to hand out: the caller's task keeps its name and display.
    EXPECT_FALSE(list.getTask(&t));
    EXPECT_EQ("kept.png", t.filename());
    EXPECT_EQ(3, t.logicalDisplay());
    add(list, "a.png", 0, false);
    // A null target is refused before locking, and the queued task stays.
    EXPECT_FALSE(list.getTask(nullptr));
    EXPECT_EQ(1u, list.count());
}

TEST(UpdateTaskListTest, EnlistedIgnoresDisplayAndDirectory) {
    tUpdateTaskList list;
    add(list, "/work/a.png", 2, true);
    EXPECT_TRUE(list.fileIsEnlisted("a.png"));
    EXPECT_TRUE(list.fileIsEnlisted("/else/a.png"));
    EXPECT_FALSE(list.fileIsEnlisted("b.png"));
    // Clearing empties the list, so the name is no longer found.
    list.clearUpdateTasks();
    EXPECT_FALSE(list.fileIsEnlisted("a.png"));
}

} // namespace
