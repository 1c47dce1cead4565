#include "tests/threads/linked_module.h"

lua_CFunction linked_module_entry() { return nullptr; }

int linked_live_objects() { return 0; }

int linked_thread_caches() { return 0; }

void linked_close_idle_faces() {}
