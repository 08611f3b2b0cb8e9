#include "tools/common/ChildProcess.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The groups of the running children. A signal handler can reach nothing
// else, hence this one table at file scope; lock-free atomics keep the
// handler async-signal-safe. 0 marks a free slot.
static std::atomic<pid_t> runningGroups[maximumChildren];

static void forwardInterrupt(int signalNumber)
{
    for (std::atomic<pid_t>& group : runningGroups) {
        pid_t id = group.load();
        if (id > 0)
            kill(-id, SIGTERM);
    }
    // Wait for each run to end, so none outlives the sweep. The handler was
    // reset on entry: a second interrupt of the same kind ends the wait.
    for (std::atomic<pid_t>& group : runningGroups) {
        pid_t id = group.load();
        if (id > 0)
            while (waitpid(id, nullptr, 0) < 0 && errno == EINTR) {
            }
    }
    // Die of the same signal, so whoever started the sweep sees why.
    std::signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void installInterruptForwarding()
{
    static_assert(std::atomic<pid_t>::is_always_lock_free, "the interrupt handler needs lock-free atomics");
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous;
        sigaction(signalNumber, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = forwardInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART | SA_RESETHAND | SA_NODEFER;
        sigaction(signalNumber, &action, nullptr);
    }
}

static bool isMpiLaunchVariable(const char* entry)
{
    for (const char* prefix : {"OMPI_", "PMIX_", "PMI_", "OPAL_", "PRTE_"})
        if (std::strncmp(entry, prefix, std::strlen(prefix)) == 0)
            return true;
    return false;
}

pid_t startChild(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                 const std::string& outPath, const std::string& errPath, std::string& error)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> environment;
    for (char** entry = environ; *entry; entry++)
        if (!isMpiLaunchVariable(*entry))
            environment.push_back(*entry);
    environment.push_back(nullptr);

    // Opened here, so a failure names the file; a link at either name is
    // not followed.
    int streams[2] = {-1, -1};
    const std::string* paths[2] = {&outPath, &errPath};
    for (int k = 0; k < 2; k++) {
        streams[k] = open(paths[k]->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (streams[k] < 0) {
            error = "cannot write '" + *paths[k] + "': " + std::strerror(errno);
            if (k == 1)
                close(streams[0]);
            return -1;
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, streams[0], 1);
    posix_spawn_file_actions_adddup2(&actions, streams[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);

    // Interrupts wait until the new group is in the table, so none is missed.
    sigset_t interrupts, previous;
    sigemptyset(&interrupts);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&interrupts, signalNumber);
    pthread_sigmask(SIG_BLOCK, &interrupts, &previous);
    pid_t id = -1;
    int failure = posix_spawn(&id, program.c_str(), &actions, &attributes, argv.data(), environment.data());
    if (failure == 0) {
        for (std::atomic<pid_t>& group : runningGroups) {
            pid_t free = 0;
            if (group.compare_exchange_strong(free, id))
                break;
        }
    } else {
        id = -1;
        error = "cannot start '" + program + "': " + std::strerror(failure);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(streams[0]);
    close(streams[1]);
    return id;
}

pid_t waitForChild(int& exitCode)
{
    int status = 0;
    pid_t id;
    do
        id = waitpid(-1, &status, 0);
    while (id < 0 && errno == EINTR);
    if (id < 0)
        return -1;
    for (std::atomic<pid_t>& group : runningGroups) {
        pid_t running = id;
        if (group.compare_exchange_strong(running, 0))
            break;
    }
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return id;
}

void stopChildren()
{
    for (std::atomic<pid_t>& group : runningGroups) {
        pid_t id = group.load();
        if (id > 0)
            kill(-id, SIGTERM);
    }
}
