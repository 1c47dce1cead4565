// Fonts: the installed faces, the face for a name and style, and the faces that stand in for it.
#pragma once

#include "platform/fonts/font_match.h"
