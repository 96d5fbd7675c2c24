#include "surface/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace Demo {

int defaultThreadCount() {
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<int>(hardware) : 1;
}

void parallelFor(int count, int threads, const std::function<void(int)>& piece) {
    if (count <= 0) return;
    if (threads <= 0) threads = defaultThreadCount();
    threads = std::min(threads, count);
    std::atomic<int> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    // A piece that throws stops the handing out; the first exception is rethrown after the join.
    auto work = [&] {
        for (int n = next.fetch_add(1); n < count; n = next.fetch_add(1)) {
            try {
                piece(n);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure) failure = std::current_exception();
                next.store(count);
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<size_t>(threads - 1));
    for (int t = 1; t < threads; ++t) {
        // Without another thread the pieces still all run, on the ones there are.
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace Demo
