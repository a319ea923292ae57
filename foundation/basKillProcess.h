#pragma once
// Stopping other programs and Windows itself.
namespace zel {

bool KillProcess(long processID, long exitCode);
void ShutdownPC(bool reboot, bool force);

} // namespace zel
