#pragma once
// One run per output folder. A run holds an exclusive flock on the file
// ".tissue.lock" inside its folder for as long as it lives; a second run
// into the same folder is refused at once instead of mixing its results
// with the first one's. The lock goes with the process that holds it, so a
// run that was killed never blocks the next one. The file holds the
// holder's process id, only to name it in the refusal.
#include <string>

constexpr const char* folderLockFileName = ".tissue.lock";

struct FolderLock {
    int descriptor = -1;   // open while the lock is held; close-on-exec
};

// Takes the lock of `folder` (which must exist) into `lock`. Returns false
// with a one-line `error` naming the folder, and the holder's process id
// when it is known, when another process holds it or the lock file cannot
// be used. A folder this process may not write into is not locked (a run
// can write no result there either) and gives true.
bool lockFolder(const std::string& folder, FolderLock& lock, std::string& error);

// Gives the lock up (it also goes when the process ends).
void unlockFolder(FolderLock& lock);
