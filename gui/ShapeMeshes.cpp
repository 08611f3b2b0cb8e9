#include "gui/ShapeMeshes.h"

#include <cmath>
#include <cstdlib>

// sin and cos of n steps around a circle (half a circle: from 0 to pi), the
// last entry closing it exactly; a negative n goes the other way round.
// The angle is a float and each value a float, as freeglut has them.
static void circleTable(int n, bool halfCircle, std::vector<float>& sines, std::vector<float>& cosines)
{
    int size = std::abs(n);
    const float angle = (halfCircle ? 1 : 2) * (float)M_PI / (float)(n == 0 ? 1 : n);
    sines.assign(size + 1, 0.0f);
    cosines.assign(size + 1, 0.0f);
    sines[0] = 0.0f;
    cosines[0] = 1.0f;
    for (int i = 1; i < size; i++) {
        sines[i] = (float)std::sin(angle * i);
        cosines[i] = (float)std::cos(angle * i);
    }
    if (halfCircle) {
        sines[size] = 0.0f;
        cosines[size] = -1.0f;
    } else {
        sines[size] = sines[0];
        cosines[size] = cosines[0];
    }
}

static void addVertex(Mesh& mesh, float x, float y, float z, float radius)
{
    mesh.vertices.insert(mesh.vertices.end(), {x * radius, y * radius, z * radius});
    mesh.normals.insert(mesh.normals.end(), {x, y, z});
}

Mesh sphereMesh(float radius, int slices, int stacks)
{
    Mesh mesh;
    std::vector<float> sin1, cos1, sin2, cos2;
    circleTable(-slices, false, sin1, cos1);
    circleTable(stacks, true, sin2, cos2);
    // The top pole, a ring of `slices` vertices per inner stack boundary,
    // the bottom pole.
    addVertex(mesh, 0.0f, 0.0f, 1.0f, radius);
    for (int i = 1; i < stacks; i++)
        for (int j = 0; j < slices; j++)
            addVertex(mesh, cos1[j] * sin2[i], sin1[j] * sin2[i], cos2[i], radius);
    addVertex(mesh, 0.0f, 0.0f, -1.0f, radius);
    const int last = (int)(mesh.vertices.size() / 3) - 1;

    // One strip per stack, each closed by repeating its first pair.
    auto add = [&mesh](int a, int b) { mesh.indices.insert(mesh.indices.end(), {(uint16_t)a, (uint16_t)b}); };
    for (int j = 0; j < slices; j++)
        add(j + 1, 0);
    add(1, 0);
    for (int i = 0; i < stacks - 2; i++) {
        int offset = 1 + i * slices;
        for (int j = 0; j < slices; j++)
            add(offset + j + slices, offset + j);
        add(offset + slices, offset);
    }
    int offset = 1 + (stacks - 2) * slices;
    for (int j = 0; j < slices; j++)
        add(last, offset + j);
    add(last, offset);
    mesh.stripLength = (slices + 1) * 2;
    return mesh;
}

Mesh cubeMesh(float edge)
{
    Mesh mesh;
    const float h = edge / 2;
    // Each face: its normal, then its corners counter-clockwise seen from outside.
    struct Face {
        float normal[3];
        float corners[4][3];
    };
    const Face faces[6] = {
        {{1, 0, 0}, {{h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}}},
        {{-1, 0, 0}, {{-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}}},
        {{0, 1, 0}, {{-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}}},
        {{0, -1, 0}, {{-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}}},
        {{0, 0, 1}, {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}}},
        {{0, 0, -1}, {{-h, h, -h}, {h, h, -h}, {h, -h, -h}, {-h, -h, -h}}},
    };
    for (const Face& f : faces) {
        uint16_t first = (uint16_t)(mesh.vertices.size() / 3);
        for (const auto& c : f.corners) {
            mesh.vertices.insert(mesh.vertices.end(), {c[0], c[1], c[2]});
            mesh.normals.insert(mesh.normals.end(), {f.normal[0], f.normal[1], f.normal[2]});
        }
        for (uint16_t k : {0, 1, 2, 0, 2, 3})
            mesh.indices.push_back((uint16_t)(first + k));
    }
    return mesh;
}

void drawMesh(const Mesh& mesh)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, mesh.vertices.data());
    glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
    if (mesh.stripLength > 0) {
        for (size_t start = 0; start + mesh.stripLength <= mesh.indices.size(); start += mesh.stripLength)
            glDrawElements(GL_TRIANGLE_STRIP, mesh.stripLength, GL_UNSIGNED_SHORT, mesh.indices.data() + start);
    } else {
        glDrawElements(GL_TRIANGLES, (GLsizei)mesh.indices.size(), GL_UNSIGNED_SHORT, mesh.indices.data());
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

SceneMeshes buildSceneMeshes(float boxLength)
{
    SceneMeshes meshes;
    meshes.sphere = glGenLists(2);
    meshes.cube = meshes.sphere + 1;
    // A display list keeps the vertices themselves, not the arrays.
    glNewList(meshes.sphere, GL_COMPILE);
    drawMesh(sphereMesh(1.0f, 15, 15));
    glEndList();
    glNewList(meshes.cube, GL_COMPILE);
    drawMesh(cubeMesh(boxLength));
    glEndList();
    return meshes;
}
