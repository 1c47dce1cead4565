// The records every folder shares: the handles' records and the work counters.
#pragma once

#include "platform/base/cache_stats.h"
#include "platform/base/gdi_objects.h"
