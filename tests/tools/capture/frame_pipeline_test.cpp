#include "capture/frame_pipeline.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace {

lamina::CapturedFrame frameNumbered(lamina::FramePipeline& pipeline, long index) {
    lamina::CapturedFrame frame = pipeline.recycled();
    frame.index = index;
    frame.pixels.assign(16, static_cast<uint8_t>(index));
    return frame;
}

TEST(FramePipeline, WritesEveryFrameInOrderAndReusesTheirBuffers) {
    std::vector<long> written;
    bool contentsMatch = true;
    lamina::FramePipeline pipeline(
        [&](const lamina::CapturedFrame& f) {
            written.push_back(f.index);
            contentsMatch = contentsMatch && f.pixels == std::vector<uint8_t>(16, uint8_t(f.index));
            return std::string();
        },
        2);
    for (long i = 0; i < 200; ++i) pipeline.submit(frameNumbered(pipeline, i));
    EXPECT_EQ(pipeline.finish(), "");
    ASSERT_EQ(written.size(), 200u);
    for (long i = 0; i < 200; ++i) EXPECT_EQ(written[size_t(i)], i);
    EXPECT_TRUE(contentsMatch);
}

TEST(FramePipeline, TheFirstFailureIsKeptAndLaterFramesAreDropped) {
    std::vector<long> written;
    lamina::FramePipeline pipeline(
        [&](const lamina::CapturedFrame& f) {
            written.push_back(f.index);
            return f.index == 3 ? std::string("cannot write frame 3") : std::string();
        },
        4);
    for (long i = 0; i < 10; ++i) pipeline.submit(frameNumbered(pipeline, i));
    EXPECT_EQ(pipeline.finish(), "cannot write frame 3");
    EXPECT_EQ(written, (std::vector<long>{0, 1, 2, 3}));
    EXPECT_EQ(pipeline.error(), "cannot write frame 3");
}

// Writing must not take cores from drawing: the worker, and any thread an encoder starts
// from it, run at the lowest priority, while the thread that submits keeps its own.
TEST(FramePipeline, WritesAtTheLowestPriorityWithoutChangingTheSubmitter) {
    const auto threadNiceness = [] {
        return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    };
    const int submitterBefore = threadNiceness();
    int writerNiceness = 0, helperNiceness = 0;
    lamina::FramePipeline pipeline(
        [&](const lamina::CapturedFrame&) {
            writerNiceness = threadNiceness();
            std::thread helper([&] { helperNiceness = threadNiceness(); });
            helper.join();
            return std::string();
        },
        1);
    pipeline.submit(frameNumbered(pipeline, 0));
    EXPECT_EQ(pipeline.finish(), "");
    EXPECT_EQ(writerNiceness, 19);
    EXPECT_EQ(helperNiceness, 19);
    EXPECT_EQ(threadNiceness(), submitterBefore);
}

}  // namespace
