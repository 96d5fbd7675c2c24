/*
 * Runs Demo::parallelFor over small piece counts with lambdas that record each call, then checks
 * the records after it returns. One test counts the runs per piece and the distinct threads; the
 * other throws from one piece and expects the exception in the caller.
 */
#include "surface/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

// Every piece runs exactly once, on no more threads than asked for.
TEST(ParallelFor, RunsEachPieceOnceOnAtMostTheThreadsAskedFor) {
    const struct {
        int count, threads;
    } cases[] = {{0, 2}, {1, 4}, {5, 1}, {7, 3}, {64, 2}, {3, 8}, {10, 0}};
    for (const auto& c : cases) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(c.count));
        std::mutex mutex;
        std::set<std::thread::id> threads;
        Demo::parallelFor(c.count, c.threads, [&](int piece) {
            ++runs[static_cast<size_t>(piece)];
            // The counters are atomic, but the set is shared by the worker threads and needs the
            // lock.
            const std::lock_guard<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
        });
        for (int piece = 0; piece < c.count; ++piece)
            EXPECT_EQ(runs[static_cast<size_t>(piece)], 1) << c.count << " pieces, piece " << piece;
        // A request of 0 threads, as in {10, 0}, is held to the default count. The bound is an
        // upper one because {3, 8} has too few pieces to occupy 8 threads.
        const int allowed = c.threads > 0 ? c.threads : Demo::defaultThreadCount();
        EXPECT_LE(static_cast<int>(threads.size()), allowed) << c.count << " pieces";
    }
    EXPECT_GE(Demo::defaultThreadCount(), 1);
}

// A piece that throws stops the work; the exception reaches the caller once every thread has
// finished.
TEST(ParallelFor, APieceThatThrowsReachesTheCaller) {
    for (int threads : {1, 2, 4}) {
        std::atomic<int> started{0};
        EXPECT_THROW(Demo::parallelFor(100, threads,
                                       [&](int piece) {
                                           ++started;
                                           if (piece == 3) throw std::runtime_error("piece 3");
                                       }),
                     std::runtime_error)
            << threads << " threads";
        // Pieces 0 to 3 make four starts, so the bound relies on pieces being started in ascending
        // order.
        EXPECT_GE(started.load(), 4);
    }
}
