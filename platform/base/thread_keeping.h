// What a thread keeps for its next calls in a thread_local that is trivially
// destructible, so that reaching it costs no guard: the release (Release's
// destructor, which frees what is kept and sets released) is set up with the
// first thing kept, and runs when the thread ends; after it, nothing more is
// kept.
#pragma once

struct ThreadKeeping {
    bool armed;
    bool released;
};

// False once the thread's release has run.
template <typename Release>
bool may_keep(ThreadKeeping& keeping)
{
    if (!keeping.armed) {
        thread_local Release release;
        (void)release;
        keeping.armed = true;
    }
    return !keeping.released;
}
