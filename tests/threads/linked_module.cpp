#include "tests/threads/linked_module.h"

#include "module/glyphkiln.h"
#include "platform/platform.h"

lua_CFunction linked_module_entry() { return luaopen_glyphkiln; }

int linked_live_objects() { return platform_live_objects(); }

int linked_thread_caches() { return platform_thread_caches(); }

void linked_close_idle_faces() { platform_close_idle_faces(); }
