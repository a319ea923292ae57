/*
 * Forwards process and shutdown requests to the system services, letting no exception reach the
 * caller.
 */
#include "foundation/basKillProcess.h"

#include "platform/SystemServices.h"

namespace zel {

bool KillProcess(long processID, long exitCode)
{
    try {
        // Zero and negative ids fail here.
        if (processID <= 0)
            return false;
        return sys().killProcessId(qint64(processID), int(exitCode));
    } catch (...) {
        return false;
    }
}

void ShutdownPC(bool reboot, bool force)
{
    try {
        sys().shutdown(reboot, force);
    } catch (...) {
    }
}

} // namespace zel
