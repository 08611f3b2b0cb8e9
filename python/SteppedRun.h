#pragma once
// Driving a simulation from Python: its steps run with the GIL released,
// and between two steps the GIL is taken back briefly, now and then, to see
// whether Ctrl-C was pressed (KeyboardInterrupt is raised, the simulation
// is left between two steps, where it can go on) and to report progress.
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

#include <pybind11/pybind11.h>

#include "kinetics/Threads.h"
#include "python/CLocale.h"
#include "python/Errors.h"
#include "scenarios/Simulation.h"

namespace py = pybind11;

// How the calls of one simulation go: one at a time (a second thread's call
// waits for the first), with the worker threads asked for, and what became
// of the run.
struct RunControl {
    std::mutex driving;
    // The thread stepping the run now: a call from that thread (the run's own
    // progress callback) is refused, as it would wait for itself.
    std::atomic<std::thread::id> driver{};
    bool closed = false;   // close() was called: no more steps
    int threads = 0;       // worker threads of the parallel passes; 0: as the calling thread has them
    bool finished = false;
    bool failed = false;
    std::string failure;
};

// What one call of run() or step() asks for: steps until the time reaches
// `until` (the run's end when infinite), and `progress(time)` after every step that
// passes a multiple of `every` simulated hours and after the call's last.
struct RunRequest {
    double until = std::numeric_limits<double>::infinity();
    double hours = NAN;                 // a number: until is this much after the time the call's turn comes
    long steps = -1;                    // at most this many steps; -1: no limit
    py::object progress = py::none();   // None: no reports
    double every = 1.0;
};

// Marks the calling thread as the one stepping a run, for as long as it lives.
struct DrivingThread {
    std::atomic<std::thread::id>& driver;
    explicit DrivingThread(std::atomic<std::thread::id>& d) : driver(d) { driver = std::this_thread::get_id(); }
    DrivingThread(const DrivingThread&) = delete;
    DrivingThread& operator=(const DrivingThread&) = delete;
    ~DrivingThread() { driver = std::thread::id(); }
};

// Signals are looked at no more often than this: the GIL may be held by
// another thread for a while, and the steps should not wait for it.
constexpr std::chrono::milliseconds signalCheckInterval(50);

// Steps `simulation` (any scenario's, with stepSimulation and the time `t`)
// as `request` asks, with the GIL held on entry. `onFinished(simulation)`
// runs once, under the population's lock, when the run reaches its end.
// Throws RunFailure when a step fails (and on every call after it), or the
// Python error of a signal handler or of `progress`.
template <class Simulation, class OnFinished>
void runSteps(Simulation& simulation, RunControl& control, const RunRequest& request, OnFinished onFinished)
{
    using Clock = std::chrono::steady_clock;
    const bool reporting = !request.progress.is_none();
    if (control.driver.load() == std::this_thread::get_id())
        throw RunFailure(
            "run() and step() cannot be called while the same simulation is running (from its "
            "progress callback)");
    py::gil_scoped_release released;
    std::lock_guard drive(control.driving);
    if (control.closed)
        throw RunFailure("the simulation is closed: it takes no more steps");
    DrivingThread driving(control.driver);
    CLocaleScope locale;
    if (control.failed)
        throw RunFailure(control.failure);
    if (control.threads > 0)
        setWorkerThreads(control.threads);
    const double until = std::isnan(request.hours) ? request.until : simulation.t + request.hours;
    Clock::time_point lastCheck = Clock::now();
    double reported = std::floor(simulation.t / request.every);
    bool reportedLast = false;
    for (long taken = 0; taken != request.steps && !control.finished && simulation.t < until; taken++) {
        StepResult result = stepSimulation(simulation);
        reportedLast = false;
        if (result.status == StepStatus::failed) {
            control.failed = true;
            control.failure = result.message;
            throw RunFailure(result.message);
        }
        if (result.status == StepStatus::finished) {
            control.finished = true;
            std::lock_guard hold(simulation.list->mutex);
            onFinished(simulation);
        }
        double mark = std::floor(simulation.t / request.every);
        bool due = reporting && mark != reported;
        if (!due && Clock::now() - lastCheck < signalCheckInterval)
            continue;
        py::gil_scoped_acquire held;
        lastCheck = Clock::now();
        if (PyErr_CheckSignals() != 0)
            throw py::error_already_set();
        if (due) {
            reported = mark;
            request.progress(simulation.t);
            reportedLast = true;
        }
    }
    if (reporting && !reportedLast) {
        py::gil_scoped_acquire held;
        request.progress(simulation.t);
    }
}
