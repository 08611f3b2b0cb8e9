#pragma once
// How a watched run goes: its pace, its pause and single half hours, and
// whether it waits for the view to save every frame. The view changes it
// from its keys (GUI thread); the simulation waits on it before each step,
// outside the population's lock, so the view goes on drawing meanwhile.
// Waiting only delays steps: what a step computes never depends on it, so
// a paced or paused run writes the same result files as any other.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

struct RunControl {
    std::mutex mutex;
    std::condition_variable changed;

    double pace = 0;   // at most this many simulated hours per wall second; 0: as fast as it goes
    bool paused = false;
    float runUntil = 0;           // while paused, steps go on until the time reaches this (the S key)
    bool everyFrame = false;      // each frame's mark waits until the view has saved its frame
    double frameInterval = 0.5;   // hours between two frames (frame_interval)
    int32_t framesSaved = 0;      // as the view reports them
    bool released = false;        // nothing waits any more (the view is gone, the program ends)
    // Called with the frame's index when the simulation starts waiting for
    // it, so the view can draw at once rather than at its next tick. Runs on
    // the simulation thread with `mutex` held: it may only post.
    std::function<void(int32_t frame)> frameDue;

    // Where the pace counts from: (wall clock, simulated time), set at the
    // first step after a start, a resume or a change of pace.
    bool anchored = false;
    std::chrono::steady_clock::time_point anchorWall;
    float anchorTime = 0;
    float lastTime = 0;   // the time of the last step that waited here
};

// Pace limits of the + and - keys; doubling past the fastest runs
// unpaced, halving an unpaced run starts from half its speed so far.
constexpr double slowestPace = 1.0 / 64;
constexpr double fastestPace = 4096;

// The simulation, before the step that starts at time t: waits for the
// frame of a half-hour mark just passed (every-frame runs), while paused,
// and until the pace allows the step. Returns at once after releaseRun.
void waitToStep(RunControl& control, float t);
// Every-frame runs: waits until the frame of time t has been saved.
void waitForFrame(RunControl& control, float t);

// The keys: Space, S, + and -.
void togglePause(RunControl& control);
// While paused: one simulated half hour more, from the time reached.
void stepHalfHour(RunControl& control);
void doublePace(RunControl& control);
void halvePace(RunControl& control);

// The view has saved `framesWritten` frames.
void reportFramesSaved(RunControl& control, int32_t framesWritten);
// No wait blocks any more, now or later.
void releaseRun(RunControl& control);

struct RunState {
    bool paused;
    double pace;
};
RunState readRunState(RunControl& control);
