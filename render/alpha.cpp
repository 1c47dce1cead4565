#include "render/alpha.h"
