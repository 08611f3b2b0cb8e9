#include "scenarios/crypt/CryptGeometry.h"

#include <cmath>
#include <cstdio>

static const double pi = 3.14159265358979323846;

// The height from the bottom to the mouth, in single precision.
static float cryptHeight(const CryptParameters& p) { return p.cryptMouth - p.cryptBottom; }

double cryptWallRadius(const CryptParameters& p, double L)
{
    double H = cryptHeight(p);
    double swell = p.mouthRadius * (1 + p.wallSwell * std::cos(pi / 2 + 2 * pi * (H - L) / H));
    double profile = std::sqrt((2 / pi) * std::acos(std::pow((H - L) / H, 0.1)));
    return profile * swell;
}

static Agent* addCellAt(AgentList<Agent>* list, Boxes<Agent*>* boxes, float x, float y, float z, int type, float radius)
{
    Agent* cell = new Agent();
    cell->position[0] = x;
    cell->position[1] = y;
    cell->position[2] = z;
    for (int k = 0; k < 3; k++) {
        cell->velocity[k] = 0;
        cell->acceleration[k] = 0;
    }
    cell->type = (int8_t)type;
    cell->radius = radius;
    boxes->add(x, y, z, cell);
    list->append(cell);
    return cell;
}

Agent* addSubstrateCell(AgentList<Agent>* list, Boxes<Agent*>* boxes, float x, float y, float z, float radius)
{
    return addCellAt(list, boxes, x, y, z, SubstrateCell, radius);
}

Agent* placeSeedCell(AgentList<Agent>* list, Boxes<Agent*>* boxes, const CryptParameters& p, bool verbose,
                     RandomEngine& random)
{
    // Uniform draws in [0, 1); the two calls are sequenced so u1 is drawn first.
    double u1 = drawUnitInterval(random);
    double u2 = drawUnitInterval(random);
    float cx = boxes->X * boxes->boxLength / 2;
    float cz = boxes->Z * boxes->boxLength / 2;
    float x = (float)(cx - u1), y = (float)(p.cryptBottom + u2), z = cz;
    if (verbose) {
        std::printf("x=%e, y=%e, z=%e\n", x, y, z);
        std::fflush(stdout);
    }
    return addCellAt(list, boxes, x, y, z, StemCell, p.seedRadius);
}

int buildCryptWall(AgentList<Agent>* list, Boxes<Agent*>* boxes, const CryptParameters& p)
{
    const float height = cryptHeight(p);
    float cx = boxes->X * boxes->boxLength / 2;
    float cz = boxes->Z * boxes->boxLength / 2;
    const double h = 1e-4;
    int rings = 0;
    float spacing = 0;
    for (float L = 0; L <= height; L += spacing) {
        float r = (float)cryptWallRadius(p, L);
        // Rings lie closer where the wall is steep, so that neighbours along
        // the slope stay about 5 apart. Beyond the mouth the slope is not a
        // number and the last spacing is kept.
        float slope = (float)((cryptWallRadius(p, L + h) - cryptWallRadius(p, L)) / h);
        if (!std::isnan(slope))
            spacing = (float)(p.substrateSpacing / std::sqrt(1 + std::fabs((double)slope)));
        if (L < height && L + spacing > height)
            spacing = height - L;   // the last ring lies exactly at the mouth
        // Neighbours on the ring are 5 apart along the circle; with r = 0
        // the step is infinite and the ring is one cell on the centre line.
        for (float phi = 0; phi < 2 * pi; phi += p.substrateSpacing / r)
            addSubstrateCell(list, boxes, (float)(cx + r * std::sin((double)phi)), p.cryptBottom + L,
                             (float)(cz + r * std::cos((double)phi)), p.substrateRadius);
        rings++;
    }
    return rings;
}

void buildTopPlate(AgentList<Agent>* list, Boxes<Agent*>* boxes, const CryptParameters& p)
{
    float cx = boxes->X * boxes->boxLength / 2;
    float cz = boxes->Z * boxes->boxLength / 2;
    float width = boxes->X * boxes->boxLength, depth = boxes->Z * boxes->boxLength;
    for (float x = 0; x < width; x += p.substrateSpacing)
        for (float z = 0; z < depth; z += p.substrateSpacing) {
            float distance = (float)std::sqrt((double)(x - cx) * (x - cx) + (double)(z - cz) * (z - cz));
            if (distance > p.mouthRadius)
                addSubstrateCell(list, boxes, x, p.cryptMouth, z, p.substrateRadius);
        }
}
