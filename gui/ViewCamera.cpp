#include "gui/ViewCamera.h"

#include <QPointF>
#include <algorithm>
#include <cmath>

ViewCamera defaultCamera(const Boxes<Agent*>& boxes)
{
    ViewCamera camera;
    double L = boxes.boxLength;
    camera.centre = QVector3D((float)(boxes.X * L * 0.5), (float)(boxes.Y * L * 0.5), (float)(boxes.Z * L * 0.5));
    return camera;
}

void resetCamera(ViewCamera& camera)
{
    QVector3D centre = camera.centre;
    camera = ViewCamera();
    camera.centre = centre;
}

bool isTurned(const ViewCamera& camera) { return !camera.rotation.isIdentity(); }

bool isDefaultView(const ViewCamera& camera)
{
    return !isTurned(camera) && camera.panX == 0 && camera.panY == 0 && camera.zoom == 0;
}

double zoomFactor(float notches)
{
    float n = std::clamp(notches, -mostZoomNotches, mostZoomNotches);
    return std::pow(zoomStep, (double)n);
}

ViewBox viewBox(const ViewCamera& camera, const Boxes<Agent*>& boxes, int width, int height)
{
    (void)width;
    (void)height;
    // The products in single precision, as the default view has them.
    float W = boxes.X * boxes.boxLength, H = boxes.Y * boxes.boxLength, D = boxes.Z * boxes.boxLength;
    ViewBox box = {0, W, 0, H, 0, -D};
    if (isDefaultView(camera))
        return box;
    // Zoom about the middle of the screen; the pan moves the picture.
    double scale = zoomFactor(camera.zoom);
    double midX = W * 0.5 - camera.panX, midY = H * 0.5 - camera.panY;
    box.left = midX - W * 0.5 / scale;
    box.right = midX + W * 0.5 / scale;
    box.bottom = midY - H * 0.5 / scale;
    box.top = midY + H * 0.5 / scale;
    if (isTurned(camera)) {
        // Every corner of the domain stays within this depth when turned.
        double cx = std::max((double)camera.centre.x(), W - (double)camera.centre.x());
        double cy = std::max((double)camera.centre.y(), H - (double)camera.centre.y());
        double cz = std::max((double)camera.centre.z(), D - (double)camera.centre.z());
        double reach = std::sqrt(cx * cx + cy * cy + cz * cz);
        box.nearPlane = reach - camera.centre.z();
        box.farPlane = -(camera.centre.z() + reach);
    }
    return box;
}

QMatrix4x4 cameraMatrix(const ViewCamera& camera)
{
    QMatrix4x4 m;
    if (!isTurned(camera))
        return m;
    m.translate(camera.centre);
    m.rotate(camera.rotation);
    m.translate(-camera.centre);
    return m;
}

double viewDepth(const ViewCamera& camera, const float position[3])
{
    if (!isTurned(camera))
        return position[2];
    QVector3D relative(position[0] - camera.centre.x(), position[1] - camera.centre.y(),
                       position[2] - camera.centre.z());
    return (double)camera.centre.z() + (double)camera.rotation.rotatedVector(relative).z();
}

// The point of the ball under a widget pixel, in view coordinates (x right,
// y up, z away from the viewer): on the sphere near the middle, on a
// hyperbolic sheet beyond it, so a drag off the ball still turns smoothly.
static QVector3D ballPoint(QPointF at, int width, int height)
{
    double size = std::max(1, std::min(width, height));
    double x = (2.0 * at.x() - width) / size;
    double y = (height - 2.0 * at.y()) / size;
    double r2 = x * x + y * y;
    double z = r2 <= 0.5 ? std::sqrt(1.0 - r2) : 0.5 / std::sqrt(r2);
    return QVector3D((float)x, (float)y, (float)-z).normalized();
}

void turnByDrag(ViewCamera& camera, QPointF from, QPointF to, int width, int height)
{
    if (from == to)
        return;
    QQuaternion turn = QQuaternion::rotationTo(ballPoint(from, width, height), ballPoint(to, width, height));
    camera.rotation = (turn * camera.rotation).normalized();
}

void moveByDrag(ViewCamera& camera, const Boxes<Agent*>& boxes, QPointF from, QPointF to, int width, int height)
{
    double scale = zoomFactor(camera.zoom);
    double W = boxes.X * boxes.boxLength, H = boxes.Y * boxes.boxLength;
    camera.panX += (float)((to.x() - from.x()) * W / std::max(1, width) / scale);
    camera.panY -= (float)((to.y() - from.y()) * H / std::max(1, height) / scale);
}
