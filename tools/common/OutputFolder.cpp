/*
 * Creates, locks and enters a folder in that order, since a lock needs an existing folder and a
 * relative path must be resolved before the working directory changes.
 */
#include "tools/common/OutputFolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

bool enterOutputDirectory(const std::string& directory, FolderLock& lock, std::string& error)
{
    std::string folder = directory;
    if (folder.empty()) {
        std::error_code code;
        folder = std::filesystem::current_path(code).string();
        if (code) {
            error = "cannot find the working folder: " + code.message();
            return false;
        }
    }
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) {
        error = "cannot create output folder '" + folder + "': " + code.message();
        return false;
    }
    if (!lockFolder(folder, lock, error))
        return false;
    if (chdir(folder.c_str()) != 0) {
        error = "cannot enter output folder '" + folder + "': " + std::strerror(errno);
        // The message is built first because unlocking may change errno.
        unlockFolder(lock);
        return false;
    }
    return true;
}
