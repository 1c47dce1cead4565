// Fonts: the installed faces, the face for a name and style, its tables and metrics.
#pragma once

#include "platform/fonts/face_source.h"
#include "platform/fonts/face_tables.h"
#include "platform/fonts/font_match.h"
#include "platform/fonts/font_metrics.h"
