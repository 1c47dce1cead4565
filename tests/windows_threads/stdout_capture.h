// The process's standard output (descriptor 1 of msvcrt.dll, which the
// module's trace lines and stdout share) sent to a temporary file for a
// while, and read back.
#pragma once

#include <string>

struct StdoutCapture {
    int saved = -1;   // descriptor 1 as it was
    std::string path; // the temporary file

    // Throws std::runtime_error when the output cannot be redirected.
    StdoutCapture();
    // Puts descriptor 1 back and removes the file.
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Ends the redirection: what was written, with CR LF read as LF.
    std::string finish();
};
