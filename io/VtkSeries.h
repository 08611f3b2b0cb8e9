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
    ViewedModel model;                // the WNT gradient and switch of the "wnt" array
    std::vector<VtkFrame> frames;     // written so far, by rising index
    PolyDataArrays substrate;         // the substrate as last written
    std::string substrateFile;        // its file; empty before the first
    long keepThrough = -1;            // a resumed run's: the earlier frames up to this index stay
    bool started = false;             // the earlier series' files are gone, the collection written
    bool failed = false;              // a file could not be written; no more frames are tried
    std::string error;                // what failed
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

// Removes the files a series writes from `folder` (and nothing else), but
// those named in `keep`. A `folder` that is a symbolic link is refused, so
// nothing is ever removed through one. False with `error` naming the folder
// or the file that could not be removed.
bool removeEarlierSeries(const std::string& folder, std::string& error, const std::vector<std::string>& keep = {});

// The collection listing `frames`, each at time index * period.
std::string composeCollection(const std::vector<VtkFrame>& frames, double period = vtkFramePeriod);

// Sets the series up in `folder`, writing and removing nothing: a run
// checks its frames' folder before it starts. A `folder` that is a
// symbolic link, or anything else but a folder, is refused: a run writes
// only into a folder of its own. False with `error` naming the folder.
bool openVtkSeries(VtkSeries& series, const std::string& folder, std::string& error);

// The start of the series, once its run has started: its folder made (and
// its parents) if missing; with keepThrough set,
// the frames the earlier collection lists up to that index (each there, as
// the run that wrote them left it) become the series' first, so a resumed
// run ends with the frames of the run it continues; then every other file
// of an earlier series is removed and the collection written. `list` is
// the population now (the substrate a kept frame names is compared with
// it). False with `error` naming the file.
bool beginVtkSeries(VtkSeries& series, const AgentList<Agent>* list, std::string& error);

// openVtkSeries and beginVtkSeries of a new series: an empty collection.
bool startVtkSeries(VtkSeries& series, const std::string& folder, std::string& error);

// Writes the frame of index vtkFrameIndex(t, series.period) when it is later than the last
// one written: the substrate first if it is new or changed, then the cells,
// then the collection. After a failure the series is marked failed, keeps
// what it wrote and writes nothing more.
bool writeDueVtkFrame(VtkSeries& series, const AgentList<Agent>* list, double t, std::string& error);
