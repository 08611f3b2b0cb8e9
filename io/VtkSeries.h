#pragma once
// A run's VTK time series: every frame interval of simulated time (half an
// hour by default) a frame of the cells that move (VtkPolyData.h),
// "cells_%06li.vtp" for the k-th interval; the
// fixed substrate (type 7) once, "substrate.vtp", written again only when
// it changes (then as "substrate_%06li.vtp" of the frame it changed in);
// and the ParaView collection "cells.pvd" beside them that lists, for every
// frame written so far, its time with the cells as part 0 and the
// substrate in force then as part 1. A population without substrate cells
// has no part 1. Every file is replaced whole (ResultFile.h), each file
// before the collection names it, so ParaView can open the collection
// while the run goes on.
//
// Frames are chosen by simulated time alone (the first step end at or past
// each interval), so a run writes the same frames every time.
#include <string>
#include <vector>

#include "io/VtkPolyData.h"
#include "model/Agent.h"
#include "model/Snapshot.h"
#include "scenarios/StepHooks.h"

constexpr double vtkFramePeriod = 0.5;   // hours, the default
constexpr const char* vtkCollectionName = "cells.pvd";

struct VtkFrame {
    long index;              // intervals
    std::string file;        // the cells, a name within the folder
    std::string substrate;   // the substrate then; empty: none
};

struct VtkSeries {
    std::string folder;
    double period = vtkFramePeriod;   // hours between frames (frame_interval)
    ViewedModel model;              // the WNT gradient and switch of the "wnt" array
    std::vector<VtkFrame> frames;   // written so far, by rising index
    PolyDataArrays substrate;       // the substrate as last written
    std::string substrateFile;      // its file; empty before the first
    bool failed = false;            // a file could not be written; no more frames are tried
    std::string error;              // what failed
};

// Interval that time t falls in: floor(t / period).
long vtkFrameIndex(double t, double period = vtkFramePeriod);
std::string vtkFrameName(long index);
// "substrate.vtp" for the series' first substrate (index < 0), else
// "substrate_%06li.vtp" of the frame in which it changed.
std::string vtkSubstrateName(long index);

// Whether `name` is one of the names a series writes (the collection, a
// frame, a substrate), which an earlier series in the folder may have left.
bool isVtkSeriesFile(const std::string& name);

// Removes the files a series writes from `folder` (and nothing else). False
// with `error` naming the file that could not be removed.
bool removeEarlierSeries(const std::string& folder, std::string& error);

// The collection listing `frames`, each at time index * period.
std::string composeCollection(const std::vector<VtkFrame>& frames, double period = vtkFramePeriod);

// Makes `folder` (and its parents) if missing, removes the files of an
// earlier series from it (and nothing else) and writes an empty collection.
// False with `error` naming the folder or file.
bool startVtkSeries(VtkSeries& series, const std::string& folder, std::string& error);

// Writes the frame of index vtkFrameIndex(t, series.period) when it is later than the last
// one written: the substrate first if it is new or changed, then the cells,
// then the collection. After a failure the series is marked failed, keeps
// what it wrote and writes nothing more.
bool writeDueVtkFrame(VtkSeries& series, const AgentList<Agent>* list, double t, std::string& error);

// Adds the series to a scenario's hooks, after any calls they already make:
// the frame of the set-up at the start of step 0 and the due frame at the
// end of every step. A failure is reported once on standard error
// ("vtk: ..."); the caller checks series.failed after the run.
void addVtkFrameHooks(StepHooks& hooks, VtkSeries& series, const AgentList<Agent>* list);
