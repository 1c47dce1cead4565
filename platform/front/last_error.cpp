// The calling thread's last-error value, which the operations that fail set
// and GetLastError reports, as on Windows.
#include "platform/platform.h"

namespace {

// Per thread, as on Windows; constant-initialised.
thread_local DWORD last_error = 0;

} // namespace

DWORD GetLastError()
{
    return last_error;
}

void SetLastError(DWORD error)
{
    last_error = error;
}
