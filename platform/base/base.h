// The records every folder shares: the handles' records, the work counters,
// and what a thread keeps for its next calls.
#pragma once

#include "platform/base/cache_stats.h"
#include "platform/base/gdi_objects.h"
#include "platform/base/thread_keeping.h"
