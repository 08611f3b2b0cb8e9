#pragma once
// The output folder of a run: made if missing, locked against a second run
// (io/FolderLock.h) and made the working directory, where the scenarios
// write their result files.
#include <string>

#include "io/FolderLock.h"

// Creates `directory` (and its parents) if missing, takes its lock into
// `lock` and makes it the working directory; an empty `directory` is the
// working directory as it is. Returns false with a one-line `error` when
// any of that fails; the lock is then not held.
bool enterOutputDirectory(const std::string& directory, FolderLock& lock, std::string& error);
