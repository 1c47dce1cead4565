// What the host can see of a module linked into it: its entry for
// package.preload and the platform layer's counts. A host built without the
// module (to load it on another Lua, such as LuaJIT) has none of them.
#pragma once

extern "C" {
#include <lua.h>
}

// Null when no module is linked in.
lua_CFunction linked_module_entry();

// Device contexts, fonts and bitmaps alive on the calling thread.
int linked_live_objects();

// Threads holding caches of their own.
int linked_thread_caches();

// The faces the process keeps idle, closed.
void linked_close_idle_faces();
