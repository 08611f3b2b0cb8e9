#pragma once
// A run's VTK time series: a frame of the population (VtkPolyData.h) every
// simulated half hour, "cells_%06li.vtp" for the k-th half hour, and the
// ParaView collection "cells.pvd" beside them that lists the frames written
// so far with their times. Every file is replaced whole (ResultFile.h), the
// frame before the collection names it, so ParaView can open the
// collection while the run goes on.
//
// Frames are chosen by simulated time alone (the first step end at or past
// each half hour), so a run writes the same frames every time.
#include <string>
#include <vector>

#include "model/Agent.h"
#include "model/Snapshot.h"
#include "scenarios/StepHooks.h"

constexpr double vtkFramePeriod = 0.5;   // hours
constexpr const char* vtkCollectionName = "cells.pvd";

struct VtkFrame {
    long index;         // half hours
    std::string file;   // name within the folder
};

struct VtkSeries {
    std::string folder;
    ViewedModel model;              // the WNT gradient and switch of the "wnt" array
    std::vector<VtkFrame> frames;   // written so far, by rising index
    bool failed = false;            // a file could not be written; no more frames are tried
    std::string error;              // what failed
};

// Half hour that time t falls in: floor(t / 0.5).
long vtkFrameIndex(double t);
std::string vtkFrameName(long index);

// The collection listing `frames`, each at time index * 0.5.
std::string composeCollection(const std::vector<VtkFrame>& frames);

// Makes `folder` (and its parents) if missing and writes an empty
// collection into it. False with `error` naming the folder or file.
bool startVtkSeries(VtkSeries& series, const std::string& folder, std::string& error);

// Writes the frame of index vtkFrameIndex(t) when it is later than the last
// one written, then the collection. After a failure the series is marked
// failed, keeps what it wrote and writes nothing more.
bool writeDueVtkFrame(VtkSeries& series, const AgentList<Agent>* list, double t, std::string& error);

// Adds the series to a scenario's hooks, after any calls they already make:
// the frame of the set-up at the start of step 0 and the due frame at the
// end of every step. A failure is reported once on standard error
// ("vtk: ..."); the caller checks series.failed after the run.
void addVtkFrameHooks(StepHooks& hooks, VtkSeries& series, const AgentList<Agent>* list);
