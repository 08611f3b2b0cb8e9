#pragma once
// The view's two shapes as meshes of its own, so that drawing needs no
// window system: freeglut's shapes need glutInit, which needs a display,
// and off-screen frames have none. The sphere is tessellated as
// glutSolidSphere tessellates it (the same vertices, normals and strips),
// so the pictures are those freeglut's sphere gives.
#include <GL/gl.h>
#include <cstdint>
#include <vector>

struct Mesh {
    std::vector<float> vertices;   // x, y, z of each vertex
    std::vector<float> normals;    // one unit normal per vertex
    // Triangle strips of `stripLength` indices each (GL_TRIANGLE_STRIP), or
    // plain triangles when stripLength is 0.
    std::vector<uint16_t> indices;
    int stripLength = 0;
};

// A sphere of `radius` about the origin, around the z axis: `slices`
// meridians and `stacks` bands from the pole at +z to the one at -z.
Mesh sphereMesh(float radius, int slices, int stacks);
// A cube of edge `edge` about the origin, two triangles per face, each face
// with its own normal.
Mesh cubeMesh(float edge);

// Draws the mesh with vertex arrays in the current OpenGL context.
void drawMesh(const Mesh& mesh);

// The view's unit sphere (15 x 15) and box cube, compiled into display
// lists of the current context.
struct SceneMeshes {
    GLuint sphere = 0;
    GLuint cube = 0;
};
SceneMeshes buildSceneMeshes(float boxLength);
