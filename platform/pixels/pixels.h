// Pixels: coverage blended with the text colour and written into 32-bit bitmaps.
#pragma once

#include "platform/pixels/blend.h"
#include "platform/pixels/blit.h"
