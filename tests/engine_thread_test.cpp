// The engine thread must hold the deepest search on every platform: 400 plies
// of candidate lists and generator frames, with room to spare for sanitizer
// builds. The check fills all but 8 MiB of the thread's 64 MiB, far more than
// any default stack holds (8 MiB on Linux, 1 MiB on Windows).
#include "protocol/engine_thread.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

using namespace mavik;

namespace {

constexpr std::size_t frame_bytes = std::size_t{1} << 20;

// Each level keeps a 1 MiB frame alive while the next one is entered.
std::size_t fill_stack(std::size_t levels) {
    volatile unsigned char frame[frame_bytes];
    for (std::size_t i = 0; i < frame_bytes; i += 4096)
        frame[i] = static_cast<unsigned char>(i);
    if (levels == 0) return frame[0];
    return fill_stack(levels - 1) + frame[frame_bytes - 4096];
}

struct stack_job {
    std::size_t levels;
    bool finished = false;
};

void stack_task(void* context) {
    stack_job* job = static_cast<stack_job*>(context);
    volatile std::size_t sink = fill_stack(job->levels);
    (void)sink;
    job->finished = true;
}

}  // namespace

TEST(engine_thread, holds_56_of_its_64_mebibytes_of_stack) {
    static_assert(engine_stack_bytes == std::size_t{64} << 20);
    stack_job job{55};
    ASSERT_TRUE(run_on_engine_stack(stack_task, &job));
    EXPECT_TRUE(job.finished);
}

TEST(engine_thread, runs_the_task_before_returning) {
    int value = 0;
    ASSERT_TRUE(
        run_on_engine_stack([](void* context) { *static_cast<int*>(context) = 7; }, &value));
    EXPECT_EQ(value, 7);
}
