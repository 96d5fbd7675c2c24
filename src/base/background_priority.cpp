#include "base/background_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Demo {

void runThisThreadInBackground() {
    // PRIO_PROCESS with a thread id sets that one thread on Linux.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
}

}  // namespace Demo
