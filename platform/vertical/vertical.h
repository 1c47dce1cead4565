// Vertical text: the characters an "@" font turns and the glyphs it turns them to.
#pragma once

#include "platform/vertical/vertical_forms.h"
#include "platform/vertical/vertical_glyphs.h"
