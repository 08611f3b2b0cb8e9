#include "tools/common/ChildProcess.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The groups of the running children. A signal handler can reach nothing
// else, hence this one table at file scope; lock-free atomics keep the
// handler async-signal-safe. 0 marks a free slot.
std::atomic<pid_t> runningGroups[maximumChildren];

const int interruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

void forwardInterrupt(int signalNumber)
{
    for (std::atomic<pid_t>& group : runningGroups) {
        pid_t id = group.load();
        if (id > 0)
            kill(-id, SIGTERM);
    }
    // Wait for each run to end, so none outlives this process. The handler
    // was reset on entry: a second SIGINT or SIGHUP ends the wait (a second
    // SIGTERM waits until the handler is done).
    for (std::atomic<pid_t>& group : runningGroups) {
        pid_t id = group.load();
        if (id > 0)
            while (waitpid(id, nullptr, 0) < 0 && errno == EINTR) {
            }
    }
    // Die of the same signal, so whoever started this process sees why.
    std::signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

bool isMpiLaunchVariable(const std::string& entry)
{
    for (const char* prefix : {"OMPI_", "PMIX_", "PMI_", "OPAL_", "PRTE_"})
        if (entry.compare(0, std::strlen(prefix), prefix) == 0)
            return true;
    return false;
}

std::vector<char*> pointersTo(const std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (const std::string& s : strings)
        out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// What a child that cannot go on tells its parent through the pipe.
enum ChildStep { enteringFolder, executing, outlivedParent };
struct ChildFailure {
    int step;   // a ChildStep
    int code;   // errno
};

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void failInChild(int report, int step, int code)
{
    ChildFailure failure{step, code};
    ssize_t written = write(report, &failure, sizeof failure);
    (void)written;
    _exit(127);
}

[[noreturn]] void becomeChild(const ChildSpec& spec, pid_t parent, const int* streams, int report, char** argv,
                              char** envp)
{
    // The parent's handlers must not run here; what it ignores stays
    // ignored, as across any exec.
    for (int signalNumber : interruptSignals) {
        struct sigaction current;
        sigaction(signalNumber, nullptr, &current);
        if (current.sa_handler != SIG_IGN) {
            struct sigaction reset;
            std::memset(&reset, 0, sizeof reset);
            reset.sa_handler = SIG_DFL;
            sigaction(signalNumber, &reset, nullptr);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (spec.newProcessGroup)
        setpgid(0, 0);
    // Ends with its parent. A parent gone before this took effect has
    // handed the child to another process already.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        failInChild(report, outlivedParent, 0);
    for (int target = 0; target < 3; target++)
        if (streams[target] >= 0 && dup2(streams[target], target) < 0)
            failInChild(report, executing, errno);
    if (!spec.folder.empty() && chdir(spec.folder.c_str()) != 0)
        failInChild(report, enteringFolder, errno);
    execve(spec.program.c_str(), argv, envp);
    failInChild(report, executing, errno);
}

void closeAll(const int* descriptors, int count)
{
    for (int k = 0; k < count; k++)
        if (descriptors[k] >= 0)
            close(descriptors[k]);
}

}   // namespace

std::vector<std::string> currentEnvironment()
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; entry++)
        environment.push_back(*entry);
    return environment;
}

std::vector<std::string> environmentWithoutMpi()
{
    std::vector<std::string> environment;
    for (const std::string& entry : currentEnvironment())
        if (!isMpiLaunchVariable(entry))
            environment.push_back(entry);
    return environment;
}

void installInterruptForwarding()
{
    static_assert(std::atomic<pid_t>::is_always_lock_free, "the interrupt handler needs lock-free atomics");
    for (int signalNumber : interruptSignals) {
        struct sigaction previous;
        sigaction(signalNumber, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = forwardInterrupt;
        sigemptyset(&action.sa_mask);
        // A second interrupt of the kind ends the wait for the runs, but
        // not a second SIGTERM: a batch scheduler sends that to every
        // process of the job, this one and the runs alike, and follows it
        // with SIGKILL after its grace time. Held back during the handler,
        // it ends the process once the runs have ended.
        action.sa_flags = signalNumber == SIGTERM ? SA_RESTART : SA_RESTART | SA_RESETHAND | SA_NODEFER;
        sigaction(signalNumber, &action, nullptr);
    }
}

pid_t startChild(const ChildSpec& spec, std::string& error)
{
    // Everything the child needs is made here: after fork it may not
    // allocate.
    std::vector<std::string> words = spec.arguments;
    words.insert(words.begin(), spec.name.empty() ? spec.program : spec.name);
    std::vector<char*> argv = pointersTo(words), envp = pointersTo(spec.environment);

    // Opened here, so a failure names the file; close-on-exec, the child's
    // copies are the dup2'ed ones.
    int streams[3] = {open("/dev/null", O_RDONLY | O_CLOEXEC), -1, -1};
    const std::string* paths[3] = {nullptr, &spec.outPath, &spec.errPath};
    if (streams[0] < 0) {
        error = std::string("cannot open /dev/null: ") + std::strerror(errno);
        return -1;
    }
    if (spec.outDescriptor >= 0 && (streams[1] = fcntl(spec.outDescriptor, F_DUPFD_CLOEXEC, 3)) < 0) {
        error = std::string("cannot hand a file to the child: ") + std::strerror(errno);
        closeAll(streams, 3);
        return -1;
    }
    for (int k = 1; k < 3; k++) {
        if (paths[k]->empty() || streams[k] >= 0)
            continue;
        streams[k] = open(paths[k]->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (streams[k] < 0) {
            error = "cannot write '" + *paths[k] + "': " + std::strerror(errno);
            closeAll(streams, 3);
            return -1;
        }
    }
    // The child reports a failure before exec here; a successful exec
    // closes its end, and the parent reads nothing.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("cannot start '") + spec.program + "': " + std::strerror(errno);
        closeAll(streams, 3);
        return -1;
    }

    // Interrupts wait until the new group is in the table, so none is missed.
    sigset_t interrupts, previous;
    sigemptyset(&interrupts);
    for (int signalNumber : interruptSignals)
        sigaddset(&interrupts, signalNumber);
    pthread_sigmask(SIG_BLOCK, &interrupts, &previous);
    pid_t parent = getpid();
    pid_t id = fork();
    if (id == 0)
        becomeChild(spec, parent, streams, report[1], argv.data(), envp.data());
    int forkCode = errno;
    close(report[1]);
    closeAll(streams, 3);
    if (id > 0 && spec.newProcessGroup) {
        // Also here, so the group exists whichever of the two runs first.
        setpgid(id, id);
        for (std::atomic<pid_t>& group : runningGroups) {
            pid_t free = 0;
            if (group.compare_exchange_strong(free, id))
                break;
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (id < 0) {
        close(report[0]);
        error = std::string("cannot start '") + spec.program + "': " + std::strerror(forkCode);
        return -1;
    }

    ChildFailure failure{};
    ssize_t got;
    do
        got = read(report[0], &failure, sizeof failure);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got <= 0)
        return id;
    // The child ended without running the program: take it back.
    for (std::atomic<pid_t>& group : runningGroups) {
        pid_t running = id;
        if (group.compare_exchange_strong(running, 0))
            break;
    }
    while (waitpid(id, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (failure.step == enteringFolder)
        error = "cannot enter folder '" + spec.folder + "': " + std::strerror(failure.code);
    else if (failure.step == outlivedParent)
        error = "cannot start '" + spec.program + "': this process was ending";
    else
        error = "cannot start '" + spec.program + "': " + std::strerror(failure.code);
    return -1;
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
