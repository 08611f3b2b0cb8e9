#pragma once
// One picture of the 3-D view, drawn with OpenGL's fixed-function pipeline
// into whatever context is current (the window's, or an off-screen one),
// from a snapshot: the lit cells (or the grid's boxes) as the camera sees
// them. The text and the legend go over it with a QPainter (Overlay.h).
#include <cstdint>

#include "gui/CellColoring.h"
#include "gui/ShapeMeshes.h"
#include "gui/ViewCamera.h"
#include "model/Agent.h"
#include "model/Boxes.h"
#include "model/Snapshot.h"

struct SceneView {
    int mode = 0;
    int32_t component = 0;
    ColoringParameters coloring;
    ViewCamera camera;
};

// The projection of the view for a picture of width x height pixels
// (the default camera: the whole domain, z = 0 nearest).
void setSceneProjection(const ViewCamera& camera, const Boxes<Agent*>& boxes, int width, int height);

// Clears the picture and draws the cells or the boxes. Sets every piece of
// OpenGL state it relies on, so whatever drew before (a QPainter) does not
// matter.
void drawScene(const Snapshot& snapshot, const Boxes<Agent*>& boxes, const SceneView& view, const SceneMeshes& meshes,
               int width, int height);
