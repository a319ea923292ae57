#pragma once
// Paths in Windows form on Linux. Stored and default paths keep the form the system writes
// ("D:\ZEL\ZEL.INI", joined with "\"); every file operation turns them into a native path here.
#include <QString>

namespace zel {

// "\" becomes "/"; a drive prefix "X:" becomes the folder named by the environment variable
// ZEL_DRIVE_X (default ~/zel/X); a share "\\HOST\SHARE\rest" becomes the folder
// HOST/SHARE/rest under the folder named by ZEL_UNC_ROOT (default ~/zel/UNC). A Linux path passes
// unchanged.
QString nativePath(const QString& path);
// nativePath, then every component that does not exist as written is matched, without regard
// to case, against the entries of its folder (Windows file names ignore case). Components
// that match nothing are kept as written.
QString resolvePath(const QString& path);
// The folder of the running program, as a native absolute path without a trailing "/".
QString programDir();
// The running program's file name without folder and without extension ("ZEL").
QString programName();

} // namespace zel
