#include "kinetics/Motion.h"

#include <cmath>
#include <cstdio>

#include "kinetics/Contact.h"
#include "kinetics/Threads.h"

namespace {

// Twice the largest displacement per axis and step (0.09).
constexpr float twiceMaxDisplacement = 0.18f;
constexpr float longestStep = 1.0f;

// The smaller of dt and t, where a non-number t wins.
float smallerStep(float dt, double t)
{
    return (std::isnan(t) || t < dt) ? (float)t : dt;
}

// Overdamped: a cell at rest, accelerated by a, covers 0.09 in sqrt(0.18/|a|).
// A non-number acceleration does not limit the step: that cell alone moves
// to a non-number position and leaves the grid, instead of a non-number
// step carrying every cell out of it.
//
// Taken in slot order, "dt = t whenever t <= dt" ends at the float nearest
// to the least t (or at 1): rounding is monotonic, so a t that is not taken
// rounds to the dt that stands. That least t does not depend on the order,
// so the cells are taken in parallel and the minimum rounded once.
float getOverdampedTimeStep(AgentList<Agent>* list, int dims)
{
    Agent* const* agents = list->agents;
    const int slots = list->movingSlotCount();
    double least = (double)longestStep;
#pragma omp parallel for schedule(static) reduction(min : least) if (slots >= parallelMinimumSlots)
    for (int k = 0; k < slots; k++) {
        const Agent* cell = agents[list->movingSlot(k)];
        if (cell->type == SubstrateCell)
            continue;
        for (int k = 0; k < dims; k++) {
            float a = cell->acceleration[k];
            if (a == 0.0f || std::isnan(a))
                continue;
            double t = std::sqrt((double)twiceMaxDisplacement / std::fabs((double)a));
            if (t < least)
                least = t;
        }
    }
    return (float)least;
}

// Inertial: the first positive time at which |v t + a t^2/2| = 0.09 on some
// axis. With q = v/a and h = +-0.18/a (sign of v) the roots are
// -q -+ sqrt(q^2 + h); when the cell turns back before covering 0.09 the
// first root is a non-number and the step is the time to reach 0.09 on the
// way back, -q + sqrt(q^2 - h).
float getInertialTimeStep(AgentList<Agent>* list, int dims, std::string* failure)
{
    float dt = longestStep;
    for (int slot = 0; slot < list->movingSlotCount(); slot++) {
        const Agent* cell = list->agents[list->movingSlot(slot)];
        if (cell->type == SubstrateCell)
            continue;
        for (int k = 0; k < dims; k++) {
            float a = cell->acceleration[k];
            if (a == 0.0f)
                continue;
            float v = cell->velocity[k];
            float g = v >= 0.0f ? twiceMaxDisplacement : -twiceMaxDisplacement;
            float q = v / a;
            float h = g / a;
            double qq = (double)q * (double)q;
            float t1 = (float)(-(double)q - std::sqrt(qq + (double)h));
            if (std::isnan(t1))
                dt = smallerStep(dt, -(double)q + std::sqrt(qq - (double)h));
            else if (t1 > 0.0f) {
                if (t1 <= dt)
                    dt = t1;
            } else
                dt = smallerStep(dt, -(double)q + std::sqrt(qq + (double)h));
            // A state the integration cannot go on from.
            if (std::isnan(dt) || dt < 0.0f) {
                if (failure) {
                    char message[64];
                    std::snprintf(message, sizeof message, "a=%e, v=%e", a, v);
                    *failure = message;
                }
                return std::nanf("");
            }
        }
    }
    return dt;
}

}  // namespace

float getTimeStep(AgentList<Agent>* list, int dim, int mode, std::string* failure)
{
    int dims = vectorComponents(dim);
    if (mode == overdampedMode)
        return getOverdampedTimeStep(list, dims);
    if (mode == inertialMode)
        return getInertialTimeStep(list, dims, failure);
    return longestStep;
}

void updatePositions(AgentList<Agent>* list, int dim, Boxes<Agent*>* boxes, float dt, int mode)
{
    int dims = vectorComponents(dim);
    const double h = (double)dt * (0.5 * (double)dt);
    int next = 0;   // position among the slots a pass visits
    while (next < list->movingSlotCount()) {
        const int i = list->movingSlot(next);
        Agent* cell = list->agents[i];
        if (cell->type == SubstrateCell) {
            next++;
            continue;
        }
        float* x = cell->position;
        float* v = cell->velocity;
        const float* a = cell->acceleration;
        boxes->remove(x[0], x[1], x[2], cell);
        if (mode == inertialMode) {
            // The position uses the velocity from before the step.
            for (int k = 0; k < dims; k++) {
                x[k] = (float)(h * (double)a[k] + (double)(v[k] * dt) + (double)x[k]);
                v[k] = a[k] * dt + v[k];
            }
        } else if (mode == overdampedMode) {
            for (int k = 0; k < dims; k++) {
                x[k] = (float)(h * (double)a[k] + (double)x[k]);
                v[k] = 0.0f;
            }
        }
        if (boxes->contains(x)) {
            boxes->add(x[0], x[1], x[2], cell);
            next++;
        } else {
            // The last cell moves into slot i and is moved in this same pass
            // (it is the next one visited).
            std::fprintf(stderr, "ERASE!\n");
            list->erase(i);
        }
    }
}
