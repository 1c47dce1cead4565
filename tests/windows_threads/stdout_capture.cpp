#include "tests/windows_threads/stdout_capture.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>

namespace {

constexpr int STDOUT_DESCRIPTOR = 1;

std::string temporary_file()
{
    char folder[MAX_PATH];
    char path[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH || !GetTempFileNameA(folder, "gkt", 0, path))
        throw std::runtime_error("no temporary file for the standard output");
    return path;
}

void restore(StdoutCapture& capture)
{
    if (capture.saved < 0)
        return;
    std::fflush(stdout);
    _dup2(capture.saved, STDOUT_DESCRIPTOR);
    _close(capture.saved);
    capture.saved = -1;
}

} // namespace

StdoutCapture::StdoutCapture() : path(temporary_file())
{
    std::fflush(stdout);
    // Text mode, as the console's: the module's wide characters are written
    // as code page bytes, not as UTF-16 units.
    const int file = _open(path.c_str(), _O_WRONLY | _O_TRUNC | _O_TEXT, _S_IREAD | _S_IWRITE);
    if (file < 0)
        throw std::runtime_error("cannot open " + path);
    saved = _dup(STDOUT_DESCRIPTOR);
    const bool redirected = saved >= 0 && _dup2(file, STDOUT_DESCRIPTOR) == 0;
    _close(file);
    if (!redirected) {
        if (saved >= 0)
            _close(saved);
        saved = -1;
        DeleteFileA(path.c_str());
        throw std::runtime_error("cannot redirect the standard output");
    }
}

StdoutCapture::~StdoutCapture()
{
    restore(*this);
    DeleteFileA(path.c_str());
}

std::string StdoutCapture::finish()
{
    restore(*this);
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "r")) {
        char block[4096];
        std::size_t got;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0)
            text.append(block, got);
        std::fclose(file);
    }
    return text;
}
