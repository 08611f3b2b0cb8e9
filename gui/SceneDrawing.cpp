#include "gui/SceneDrawing.h"

#include "gui/DisplayMode.h"

void setSceneProjection(const ViewCamera& camera, const Boxes<Agent*>& boxes, int width, int height)
{
    if (height == 0)
        height = 1;
    glViewport(0, 0, width, height);
    ViewBox box = viewBox(camera, boxes, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(box.left, box.right, box.bottom, box.top, box.nearPlane, box.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// A positional light over the middle of the domain's x-y extent, placed in
// view coordinates: it stays with the viewer when the tissue turns.
static void setUpLighting(const Boxes<Agent*>& boxes)
{
    const GLfloat white[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat position[] = {boxes.X * boxes.boxLength * 0.5f, boxes.Y * boxes.boxLength * 0.5f, 100.0f, 1.0f};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_AMBIENT, white);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glShadeModel(GL_SMOOTH);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    // Spheres are the unit mesh scaled by the radius; rescaling keeps their
    // normals unit length, so the lighting equals that of a sphere of that
    // radius tessellated directly.
    glEnable(GL_RESCALE_NORMAL);
}

static void loadCamera(const ViewCamera& camera)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (isTurned(camera))
        glMultMatrixf(cameraMatrix(camera).constData());
}

static void drawCells(const Snapshot& snapshot, const Boxes<Agent*>& boxes, const SceneView& view,
                      const SceneMeshes& meshes)
{
    double bound = cutAwayBound(boxes);
    for (size_t i = 0; i < snapshot.cells.size(); i++) {
        const CellView& cell = snapshot.cells[i];
        if (isCutAwayAt(cell, viewDepth(view.camera, cell.position), bound))
            continue;
        glPushMatrix();
        RgbColor color = cellColor(snapshot, i, view.mode, view.component, view.coloring);
        const GLfloat diffuse[] = {color.red, color.green, color.blue, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        glTranslatef(cell.position[0], cell.position[1], cell.position[2]);
        glScalef(cell.radius, cell.radius, cell.radius);
        glCallList(meshes.sphere);
        glPopMatrix();
    }
}

// Translucent red boxes whose opacity is the box's value; without per-box
// values there is nothing to show.
static void drawGrid(const Snapshot& snapshot, const Boxes<Agent*>& boxes, const SceneMeshes& meshes)
{
    if (snapshot.values.empty())
        return;
    const int X = boxes.X, Y = boxes.Y, Z = boxes.Z;
    const double edge = boxes.boxLength;
    for (int i = 0; i < X; i++)
        for (int j = 0; j < Y; j++)
            for (int k = 0; k < Z; k++) {
                glPushMatrix();
                glTranslatef((float)((i + 0.5) * edge), (float)((j + 0.5) * edge), (float)((k - 0.5) * edge));
                const GLfloat diffuse[] = {1.0f, 0.0f, 0.0f, (float)snapshot.values[((size_t)i * Y + j) * Z + k]};
                glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
                glCallList(meshes.cube);
                glPopMatrix();
            }
}

void drawScene(const Snapshot& snapshot, const Boxes<Agent*>& boxes, const SceneView& view, const SceneMeshes& meshes,
               int width, int height)
{
    setSceneProjection(view.camera, boxes, width, height);
    setUpLighting(boxes);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    loadCamera(view.camera);
    if (view.mode == GridMode)
        drawGrid(snapshot, boxes, meshes);
    else {
        // The spheres are closed, so a face turned away from the viewer is
        // always hidden by the sphere's own front: not drawing those changes
        // no pixel and saves half the work. The projection maps z = 0
        // nearest, a mirror image of OpenGL's convention, so the faces seen
        // are those OpenGL calls back faces; the ones culled are its front.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        drawCells(snapshot, boxes, view, meshes);
        glDisable(GL_CULL_FACE);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
