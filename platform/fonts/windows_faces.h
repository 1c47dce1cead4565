// Our own fontconfig rules for the Windows faces that the system's rules do
// not know (platform/fonts/windows_faces.conf, compiled in).
#pragma once

extern const char WINDOWS_FACE_RULES[];
