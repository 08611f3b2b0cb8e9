#include "intracellular/DeltaNotchModel.h"

#include <cmath>
#include <cstdio>

#include "intracellular/ModelContext.h"

namespace {

// Mean Delta level of the cells touching the cell in `slot` (d^2 <= (r_i +
// r_c)^2 over the list's dimensions, partners in window order); 0 when none
// touches. A cell outside the grid is filed nowhere and touches nothing.
float meanNeighbourDelta(const AgentList<Agent>& list, const Boxes<Agent*>& boxes, int slot, const double* delta)
{
    const Agent* cell = list.agents[slot];
    if (!boxes.contains(cell->position))
        return 0.0f;
    float sum = 0.0f;
    int touching = 0;
    boxes.forEachInWindow(cell->position, [&](const Agent* other) {
        if (other->index == slot)
            return;
        float d2 = 0.0f;
        for (int k = 0; k < list.dimensions; k++) {
            float d = other->position[k] - cell->position[k];
            d2 += d * d;
        }
        float reach = cell->radius + other->radius;
        if (d2 <= reach * reach) {
            sum += (float)delta[2 * other->index];
            touching++;
        }
    });
    return touching > 0 ? sum / touching : 0.0f;
}

// Hill terms: the quotient in single precision, the power and the rest in
// double precision, narrowed to float. A mean Delta of 0 gives an infinite
// quotient and no activation.
float notchActivation(const DeltaNotchParameters& p, float meanDelta)
{
    return (float)(1.0 / (1.0 + std::pow((double)(p.hillThreshold / meanDelta), p.hillExponent)));
}
float deltaRepression(const DeltaNotchParameters& p, float notch)
{
    return (float)(1.0 / (1.0 + std::pow((double)(notch / p.hillThreshold), p.hillExponent)));
}

}   // namespace

int DeltaNotchModel(double, const double* y, double* dydt, void* params)
{
    const ModelContext* context = static_cast<const ModelContext*>(params);
    const DeltaNotchParameters p = context->deltaNotch ? *context->deltaNotch : DeltaNotchParameters();
    const AgentList<Agent>& list = *context->list;
    const Boxes<Agent*>& boxes = *context->boxes;
    const int X = boxes.X, Y = boxes.Y, Z = boxes.Z;
    const int N = X * Y * Z;
    std::fprintf(stderr, "[N=%i]\n", N);

    // Lateral inhibition: Notch follows the neighbours' Delta, Delta falls
    // with the cell's own Notch.
    const double* cells = y + N;
    double* cellRates = dydt + N;
    for (int i = 0; i < list.count; i++) {
        float h = notchActivation(p, meanNeighbourDelta(list, boxes, i, cells));
        float g = deltaRepression(p, (float)cells[2 * i + 1]);
        cellRates[2 * i + 1] = h - cells[2 * i + 1];
        cellRates[2 * i] = g - cells[2 * i];
    }

    // The field: the x and y sides are held towards 1, the inner boxes
    // exchange with their four neighbours in the same z layer, and every
    // cell filed in a box uses it up.
    for (int i = 0; i < X; i++)
        for (int j = 0; j < Y; j++)
            for (int k = 0; k < Z; k++) {
                size_t b = boxes.boxIndex(i, j, k);
                double phi = y[b];
                double exchange;
                if (i == 0 || i == X - 1 || j == 0 || j == Y - 1) {
                    exchange = p.sideValue - phi;
                } else {
                    exchange = p.exchangeRate *
                               ((y[boxes.boxIndex(i - 1, j, k)] - phi) + (y[boxes.boxIndex(i, j - 1, k)] - phi) +
                                (y[boxes.boxIndex(i + 1, j, k)] - phi) + (y[boxes.boxIndex(i, j + 1, k)] - phi));
                }
                dydt[b] = exchange - boxes.counts[b] * phi;
            }
    return 1;
}
