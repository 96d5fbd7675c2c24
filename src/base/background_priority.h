// Work nothing waits for yet (a surface the show needs minutes later, frames on their way to a
// file) runs at the lowest scheduling priority, so the threads the show does wait on (loading,
// the soundtrack's decode, drawing) get the cores first and the background work takes the time
// they leave idle.
#pragma once

namespace Demo {

// Gives the calling thread, and every thread it starts afterwards, the lowest priority (Linux
// niceness 19). Raising a thread's niceness needs no rights; should it fail anyway, the thread
// keeps its priority and only runs sooner.
void runThisThreadInBackground();

}  // namespace Demo
