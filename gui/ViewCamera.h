#pragma once
// Where the 3-D view looks from: the tissue turned about a centre (a
// trackball), moved on the screen and zoomed. The default camera is the
// fixed view of the whole domain: x to the right, y upwards, z = 0 nearest.
#include <QMatrix4x4>
#include <QQuaternion>
#include <QVector3D>

#include "model/Agent.h"
#include "model/Boxes.h"

struct ViewCamera {
    QVector3D centre;           // what the tissue turns about
    QQuaternion rotation;       // identity: the default view
    float panX = 0, panY = 0;   // how far the picture is moved, in domain units
    float zoom = 0;             // wheel notches; each one enlarges the picture by zoomStep
};

constexpr double zoomStep = 1.2;
constexpr float mostZoomNotches = 20;   // either way; the wheel's count goes on, the picture stops

// The camera turning about the middle of the domain.
ViewCamera defaultCamera(const Boxes<Agent*>& boxes);
// Back to the default view about the same centre.
void resetCamera(ViewCamera& camera);
bool isDefaultView(const ViewCamera& camera);
bool isTurned(const ViewCamera& camera);

// The picture's enlargement for the wheel's notches.
double zoomFactor(float notches);

// The orthographic box the view shows, for glOrtho: the default camera
// gives the whole domain (0, X*L, 0, Y*L, 0, -Z*L); a turned one looks
// deep enough for any turn of the domain about the centre.
struct ViewBox {
    double left, right, bottom, top, nearPlane, farPlane;
};
ViewBox viewBox(const ViewCamera& camera, const Boxes<Agent*>& boxes, int width, int height);

// The model-view matrix: the turn about the centre.
QMatrix4x4 cameraMatrix(const ViewCamera& camera);

// The depth of a point along the view, on the default camera's z scale:
// the point's z for the default camera; a turned camera measures along its
// view direction through the centre, so the cut-away keeps facing it.
double viewDepth(const ViewCamera& camera, const float position[3]);

// A drag of the left button from `from` to `to` (widget pixels, y down) on
// a widget of width x height turns the tissue as if it sat in a ball
// under the mouse; the right button moves it with the mouse.
void turnByDrag(ViewCamera& camera, QPointF from, QPointF to, int width, int height);
void moveByDrag(ViewCamera& camera, const Boxes<Agent*>& boxes, QPointF from, QPointF to, int width, int height);
