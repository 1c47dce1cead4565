#include "platform/base/cache_stats.h"

thread_local CacheStats cache_stats;
