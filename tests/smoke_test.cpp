/*
 * Runs one short command session, checking its status and output.
 */
#include "test_support.h"

using namespace mavik;

TEST(smoke, about_then_end) {
    const engine_run run = run_commands("ABOUT\nEND\n");
    EXPECT_EQ(run.status, 1);
    // One line in total, for both commands together.
    EXPECT_EQ(run.out_lines().size(), 1u);
}
