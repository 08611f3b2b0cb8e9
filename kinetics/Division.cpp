#include "kinetics/Division.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gsl/gsl_eigen.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_vector.h>

#include "kinetics/Covariance.h"
#include "model/RandomEngine.h"

namespace {

// Radius growth under the pressure gate: (divisionRadius - initialRadius)
// per cycle time T at full rate, optionally scaled by the (unclamped) WNT
// level. The gate is strict: a cell at the threshold does not grow.
void growCell(Agent* cell, float dt, const GrowthRule& rule, float T)
{
    if (!(rule.pressureThreshold > cell->pressure))
        return;
    float increment = (rule.divisionRadius - rule.initialRadius) * dt / T;
    if (rule.wntGrowth)
        increment = wntLevel(*rule.wntGrowth, cell) * increment;
    cell->radius += increment;
}

// The pass shared by both divisions: slots in order, `count` read again
// before each slot so that daughters appended in the pass are grown in it
// too. A cell at or above divisionRadius divides even if the gate kept it
// from growing; a daughter made in this pass does not divide before the
// next one, so a step at least as long as a cycle time doubles the cells
// at most instead of dividing its daughters without end.
//
// `divide` returns false at a cell it cannot divide; the pass stops there
// and returns false.
template <class Divide>
bool growAndDivide(AgentList<Agent>* list, float dt, const GrowthRule& rule, Divide&& divide)
{
    // Growing substrate cells are visited only by a pass over every slot.
    const bool everySlot = rule.cycleTime[SubstrateCell] > 0;
    const int firstDaughter = list->count;   // daughters are appended
    for (int k = 0; k < (everySlot ? list->count : list->movingSlotCount()); k++) {
        const int i = everySlot ? k : list->movingSlot(k);
        Agent* cell = list->agents[i];
        float T = rule.cycleTime[cell->type];
        if (!(T > 0))
            continue;
        growCell(cell, dt, rule, T);
        if (i < firstDaughter && cell->radius >= rule.divisionRadius && !divide(i, cell))
            return false;
    }
    return true;
}

// Files a daughter at `position` with the mother's type and appends it, or
// discards it when its box lies outside the grid (a NaN coordinate counts
// as outside). Returns the daughter, or null when it was discarded.
Agent* admitDaughter(AgentList<Agent>* list, Boxes<Agent*>* boxes, const Agent* mother, const float* position,
                     float initialRadius)
{
    if (!boxes->contains(position))
        return nullptr;
    Agent* daughter = new Agent();
    std::memcpy(daughter->position, position, sizeof daughter->position);
    // velocity, acceleration and pressure start at zero
    daughter->type = mother->type;
    boxes->add(position[0], position[1], position[2], daughter);
    list->append(daughter);
    daughter->radius = initialRadius;
    return daughter;
}

// Working storage of the divisions along the substrate, made at the first
// division of a pass and reused by the others: the contacts' coordinates
// (one array per coordinate, grown beyond 100 contacts when needed) and the
// GSL objects of the principal axis.
struct ContactScratch {
    explicit ContactScratch(int dim) : dim(dim) {}
    ContactScratch(const ContactScratch&) = delete;
    ContactScratch& operator=(const ContactScratch&) = delete;
    ~ContactScratch()
    {
        if (workspace) {
            gsl_eigen_symmv_free(workspace);
            gsl_vector_free(eigenvalues);
            gsl_matrix_free(eigenvectors);
            gsl_matrix_free(covariance);
        }
    }

    void clear()
    {
        for (int m = 0; m < dim; m++) {
            if (coordinates[m].capacity() < 100)
                coordinates[m].reserve(100);
            coordinates[m].clear();
        }
    }
    int size() const { return (int)coordinates[0].size(); }

    void allocateSolver()
    {
        if (workspace)
            return;
        covariance = gsl_matrix_alloc(dim, dim);
        eigenvectors = gsl_matrix_alloc(dim, dim);
        eigenvalues = gsl_vector_alloc(dim);
        workspace = gsl_eigen_symmv_alloc(dim);
    }

    int dim;
    std::vector<double> coordinates[3];
    gsl_matrix* covariance = nullptr;
    gsl_matrix* eigenvectors = nullptr;
    gsl_vector* eigenvalues = nullptr;
    gsl_eigen_symmv_workspace* workspace = nullptr;
};

// Substrate cells (type 7) that touch the cell in slot i, in window order;
// also their centroid M on the first dim coordinates. The squared distance
// runs over the list's dimensions and is accumulated in single precision;
// touching includes exactly touching.
void collectSubstrateContacts(const AgentList<Agent>* list, const Boxes<Agent*>* boxes, int i, int dim,
                              ContactScratch& contacts, float* M)
{
    const Agent* cell = list->agents[i];
    const float* P = cell->position;
    float sums[3] = {0, 0, 0};
    contacts.clear();
    boxes->forEachInWindow(P, [&](const Agent* element) {
        if (element->index == i)
            return;
        const Agent* other = list->agents[element->index];
        if (other->type != SubstrateCell)
            return;
        float d2 = 0;
        for (int k = 0; k < list->dimensions; k++) {
            float d = P[k] - other->position[k];
            d2 += d * d;
        }
        float reach = cell->radius + other->radius;
        if (d2 > reach * reach)
            return;
        for (int m = 0; m < dim; m++) {
            contacts.coordinates[m].push_back(other->position[m]);
            sums[m] += other->position[m];
        }
    });
    int N = contacts.size();
    for (int m = 0; m < dim; m++)
        M[m] = N > 0 ? sums[m] / N : 0.0f;
}

// Unit vector at right angles to the single contact: in 2-D the direction
// to it as (dx, -dy); in 3-D the cross product of the contact's absolute
// position with a random vector (zero length gives NaN, and the daughter
// is then discarded). Components are rounded to floats; the length is a
// double root of the single-precision sum of squares. False, with the
// message in `failure`, when a 2-D contact sits on the cell's centre.
bool sideVector(int i, int dim, const float* P, const float* M, float* n, RandomEngine& random, std::string* failure)
{
    float length2;
    if (dim == 2) {
        n[0] = M[0] - P[0];
        n[1] = -(M[1] - P[1]);
        length2 = n[0] * n[0] + n[1] * n[1];
        if (length2 < 1e-6) {
            if (failure)
                *failure = "Normal Vector " + std::to_string(i) + " is singular";
            return false;
        }
    } else {
        double ux = drawUnitInterval(random);
        double uy = drawUnitInterval(random);
        double uz = drawUnitInterval(random);
        n[0] = (float)(M[1] * uz - M[2] * uy);
        n[1] = (float)(M[2] * ux - M[0] * uz);
        n[2] = (float)(M[0] * uy - M[1] * ux);
        length2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    }
    float length = (float)std::sqrt((double)length2);
    for (int k = 0; k < dim; k++)
        n[k] = n[k] / length;
    return true;
}

// Principal axis of the contacts: the eigenvector of their covariance with
// the largest absolute eigenvalue, its sign as the solver returns it.
void principalAxis(ContactScratch& contacts, double* t)
{
    int dim = contacts.dim;
    contacts.allocateSolver();
    double* data[3] = {contacts.coordinates[0].data(), contacts.coordinates[1].data(), contacts.coordinates[2].data()};
    gsl_covariance_matrix(data, dim, contacts.size(), contacts.covariance->data);
    gsl_eigen_symmv(contacts.covariance, contacts.eigenvalues, contacts.eigenvectors, contacts.workspace);
    gsl_eigen_symmv_sort(contacts.eigenvalues, contacts.eigenvectors, GSL_EIGEN_SORT_ABS_DESC);
    for (int k = 0; k < dim; k++)
        t[k] = gsl_matrix_get(contacts.eigenvectors, k, 0);
}

// 0.4 M + 0.6 (P + 0.01 R0 offset): 0.4f*M in single precision, the rest in
// double precision, rounded to float.
float towardContacts(float M, float P, float R0, double offset)
{
    return (float)((double)(0.4f * M) + (double)0.6f * ((double)P + 0.01 * R0 * offset));
}

// The mother moves 40 % of the way to the contacts' centroid, in single
// precision, and is refiled. If rounding would carry her out of the grid
// (a mother and contacts at its very edge), she stays where she is.
void moveMotherTowardContacts(Boxes<Agent*>* boxes, Agent* mother, int dim, const float* M)
{
    float* P = mother->position;
    float moved[3] = {P[0], P[1], P[2]};
    for (int k = 0; k < dim; k++)
        moved[k] = 0.4f * M[k] + 0.6f * P[k];
    if (!boxes->contains(moved))
        return;
    boxes->remove(P[0], P[1], P[2], mother);
    std::memcpy(P, moved, sizeof moved);
    boxes->add(P[0], P[1], P[2], mother);
}

// Where the daughter of a cell with N substrate contacts goes; moves the
// mother when N >= 1. False (nothing moved) when there is no direction.
bool placeAlongSubstrate(Boxes<Agent*>* boxes, Agent* mother, int i, int dim, float R0, ContactScratch& contacts,
                         const float* M, float* daughter, RandomEngine& random, std::string* failure)
{
    const float P[3] = {mother->position[0], mother->position[1], mother->position[2]};
    int N = contacts.size();
    if (N == 0) {
        // a one-sided random step in [0, 0.1) per axis; the mother stays
        double u[3] = {0, 0, 0};
        for (int k = 0; k < dim; k++)
            u[k] = drawUnitInterval(random);
        for (int k = 0; k < 3; k++)
            daughter[k] = k < dim ? (float)(P[k] + 0.1 * u[k]) : 0.0f;
        return true;
    }
    if (N == 1) {
        // sideways: n enters crosswise, so in 2-D the offset is the contact
        // direction turned a quarter turn, along the substrate
        float n[3] = {0, 0, 0};
        if (!sideVector(i, dim, P, M, n, random, failure))
            return false;
        daughter[0] = towardContacts(M[0], P[0], R0, n[1]);
        daughter[1] = towardContacts(M[1], P[1], R0, n[0]);
        daughter[2] = P[2];
    } else {
        double t[3];
        principalAxis(contacts, t);
        for (int k = 0; k < 3; k++)
            daughter[k] = k < dim ? towardContacts(M[k], P[k], R0, t[k]) : 0.0f;
    }
    moveMotherTowardContacts(boxes, mother, dim, M);
    return true;
}

}   // namespace

bool performCellDivisionAlongSubstrate(AgentList<Agent>* list, int dim, Boxes<Agent*>* boxes, float dt,
                                       const GrowthRule& rule, RandomEngine& random, std::string* failure)
{
    ContactScratch contacts(dim);
    const float initialRadius = rule.initialRadius;
    return growAndDivide(list, dt, rule, [&](int i, Agent* mother) {
        float M[3] = {0, 0, 0};
        float daughter[3];
        collectSubstrateContacts(list, boxes, i, dim, contacts, M);
        if (!placeAlongSubstrate(boxes, mother, i, dim, initialRadius, contacts, M, daughter, random, failure))
            return false;
        admitDaughter(list, boxes, mother, daughter, initialRadius);
        // reset also when the daughter fell outside the grid
        mother->radius = initialRadius;
        return true;
    });
}

void performCellDivision(AgentList<Agent>* list, int dim, Boxes<Agent*>* boxes, float dt, const GrowthRule& rule,
                         RandomEngine& random)
{
    const float initialRadius = rule.initialRadius;
    growAndDivide(list, dt, rule, [&](int i, Agent* mother) {
        // With no state row left for the daughter, the mother stays at full
        // size and tries again in a later call.
        if (!list->hasStateRowFor(list->count))
            return true;
        // a symmetric random step in [-0.1, 0.1) per axis; the mother stays
        const float* P = mother->position;
        double u[3] = {0, 0, 0};
        for (int k = 0; k < dim; k++)
            u[k] = drawUnitInterval(random);
        float position[3];
        for (int k = 0; k < 3; k++)
            position[k] = k < dim ? (float)(P[k] + 0.1 * (2 * u[k] - 1)) : 0.0f;
        Agent* daughter = admitDaughter(list, boxes, mother, position, initialRadius);
        if (!daughter)
            return true;   // outside the grid: the mother keeps her radius and retries
        mother->radius = initialRadius;
        if (list->stateCount > 0)
            std::memcpy(list->state + (size_t)daughter->index * list->stateCount,
                        list->state + (size_t)i * list->stateCount, sizeof(double) * list->stateCount);
        return true;
    });
}
