#include "render/cluster_layout.h"
