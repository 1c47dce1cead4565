// An object of the process that every drawing thread holds from its caches'
// creation to their release: made by the first holder, released at unload or
// exit. A thread still holding it then may be using it, so then only what no
// thread can be using goes, and the rest stays until the process is gone.
#pragma once

#include <cstdlib>
#include <mutex>

// Constant-initialised, guarded by mutex.
template <typename T>
struct HeldByThreads {
    std::mutex mutex;
    T* object = nullptr;
    int holders = 0;
    bool exit_handler = false;
    bool released_for_good = false;
};

// make gives the object or null; release_at_exit (registered once) calls
// release_held on the same record. False without the object.
template <typename T>
bool hold(HeldByThreads<T>& held, T* (*make)(), void (*release_at_exit)())
{
    std::lock_guard<std::mutex> guard(held.mutex);
    if (held.released_for_good)
        return false;
    if (!held.object) {
        held.object = make();
        if (!held.object)
            return false;
        if (!held.exit_handler) {
            held.exit_handler = true;
            std::atexit(release_at_exit);
        }
    }
    ++held.holders;
    return true;
}

template <typename T>
void let_go(HeldByThreads<T>& held)
{
    std::lock_guard<std::mutex> guard(held.mutex);
    --held.holders;
}

// At unload or exit: empty lets go of what no thread can be using; once no
// thread holds the object, destroy frees it.
template <typename T>
void release_held(HeldByThreads<T>& held, void (*empty)(T&), void (*destroy)(T*))
{
    std::lock_guard<std::mutex> guard(held.mutex);
    held.released_for_good = true;
    T* object = held.object;
    if (!object)
        return;
    empty(*object);
    if (held.holders > 0)
        return;
    held.object = nullptr;
    destroy(object);
}
