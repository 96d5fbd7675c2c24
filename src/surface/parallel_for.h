// Runs numbered pieces of work on a few threads of their own, for the load-time builders. A
// piece must write only memory no other piece touches; the call returns once all are done.
#pragma once

#include <functional>

namespace Demo {

// The threads to use when a caller asks for 0: one per hardware thread, at least one.
int defaultThreadCount();

// Calls piece(0) .. piece(count - 1), each exactly once, on min(threads, count) threads (the
// calling one among them); threads <= 0 means defaultThreadCount(). Pieces are handed out in
// order as threads come free, so uneven pieces still keep every thread busy.
void parallelFor(int count, int threads, const std::function<void(int)>& piece);

}  // namespace Demo
