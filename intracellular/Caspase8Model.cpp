#include "intracellular/Caspase8Model.h"

#include "intracellular/ModelContext.h"

namespace {

// The medium level L of the box a cell lies in; 0 for a cell outside the
// grid, which the motion step would already have erased.
double mediumAt(const Boxes<Agent*>* boxes, const float* position)
{
    int xi = boxes->coordinate(position[0]);
    int yi = boxes->coordinate(position[1]);
    int zi = boxes->coordinate(position[2]);
    if (!boxes->inside(xi, yi, zi))
        return 0.0;
    return boxes->values[boxes->boxIndex(xi, yi, zi)];
}

// One cell's network; every sum is taken left to right as written.
void computeCellDerivatives(const Caspase8Rates& r, double L, const double* y, double* dydt)
{
    // Receptor binding of the medium, a saturating function of L and of the
    // receptor level y[1].
    double y1 = y[1];
    double B = y1 * y1 * y1 * r.Ba * L / ((r.Bb * (L * L) + r.Ba * (y1 * y1) + r.Bc * L + r.Bd) * (r.Be + L)) * r.B *
               y[2];
    double E = r.E * y[7];
    double M = r.M * y[3] * y[7];
    double P4 = r.P4 * y[4] * (y[10] + y[11]);
    double P5 = r.P5 * y[5] * (y[10] + y[11]);
    double P6 = r.P6 * y[6] * y[11];
    double D = r.D * y[11];
    double F8 = r.F8 * y[8];
    double G = r.G * y[8] * (y[8] + y[9]);
    double H = r.H * y[8] * y[10];
    double F10 = r.F10 * y[10];
    double K = r.K * y[9] * (y[8] + y[9]);
    double V = r.V * y[9] * y[10];

    dydt[0] = 0.0;
    dydt[1] = 0.0;
    dydt[2] = E - B;
    dydt[3] = -M;
    dydt[4] = -P4;
    dydt[5] = -P5;
    dydt[6] = -P6;
    dydt[7] = B - E - M + F10 + K + V;
    dydt[8] = M - F8 - G - H;
    dydt[9] = F8 - K - V;
    dydt[10] = G - F10 + H;
    dydt[11] = K + F10 + V - D;
    dydt[12] = D;
    dydt[13] = P4;
    dydt[14] = P5;
    dydt[15] = P5;
    dydt[16] = P6;
    dydt[17] = P6;
}

// Exchange with the four neighbours in the x-y plane, in the order
// (i-1, j), (i, j-1), (i+1, j), (i, j+1): S = sum of w_n (F_n - F). Between
// two empty boxes the medium moves ten times faster (w = 10) than where
// cells stand (w = 1). The weight multiplies the difference, so the flux
// between two boxes is the same on both sides with opposite signs: the
// exchange moves the medium without making or destroying any, and a
// uniform field has none.
//
// dF/dt = -c F + e: consumption by the c cells in the box, plus exchange in
// the interior or, after the supply starts, relaxation to the edge level at
// the domain's sides. There is no exchange along z, so the boxes of a
// column (i, j) are taken along z, where they and their neighbours follow
// each other in the state.
void computeBoxFieldDerivatives(const Boxes<Agent*>* boxes, const MediumParameters& medium, double t,
                                const double* __restrict field, double* __restrict dField)
{
    const int* __restrict counts = boxes->counts;
    const int X = boxes->X, Y = boxes->Y, Z = boxes->Z;
    const size_t alongX = (size_t)Y * Z, alongY = (size_t)Z;
    const bool supplied = t > medium.edgeSupplyStart;
    const double emptyWeight = medium.emptyBoxesWeight, transfer = medium.transfer, edgeLevel = medium.edgeLevel;
    for (int i = 0; i < X; i++)
        for (int j = 0; j < Y; j++) {
            const size_t column = boxes->boxIndex(i, j, 0);
            if (!(i >= 1 && i <= X - 2 && j >= 1 && j <= Y - 2)) {
                for (int k = 0; k < Z; k++) {
                    const size_t b = column + k;
                    const double F = field[b];
                    const double e = supplied ? edgeLevel - F : 0.0;
                    dField[b] = -(double)counts[b] * F + e;
                }
                continue;
            }
            const size_t neighbours[4] = {column - alongX, column - alongY, column + alongX, column + alongY};
            for (int k = 0; k < Z; k++) {
                const size_t b = column + k;
                const double F = field[b];
                const bool occupied = counts[b] > 0;
                double S = 0.0;
                for (size_t n : neighbours) {
                    const double w = occupied || counts[n + k] > 0 ? 1.0 : emptyWeight;
                    S += w * (field[n + k] - F);
                }
                dField[b] = -(double)counts[b] * F + transfer * S;
            }
        }
}

// The same from weights made by weighMedium: S = sum of w_n (F_n - F) in
// the same order, dF/dt = (-c) F + transfer S in the interior.
void computeWeighedBoxFieldDerivatives(const Boxes<Agent*>* boxes, const MediumParameters& medium,
                                       const MediumWeights& weights, double t, const double* __restrict field,
                                       double* __restrict dField)
{
    const double* __restrict consumption = weights.consumption.data();
    const double* __restrict w0 = weights.neighbour[0].data();
    const double* __restrict w1 = weights.neighbour[1].data();
    const double* __restrict w2 = weights.neighbour[2].data();
    const double* __restrict w3 = weights.neighbour[3].data();
    const int X = boxes->X, Y = boxes->Y, Z = boxes->Z;
    const size_t alongX = (size_t)Y * Z, alongY = (size_t)Z;
    const bool supplied = t > medium.edgeSupplyStart;
    const double transfer = medium.transfer, edgeLevel = medium.edgeLevel;
    for (int i = 0; i < X; i++)
        for (int j = 0; j < Y; j++) {
            const size_t column = boxes->boxIndex(i, j, 0);
            if (!(i >= 1 && i <= X - 2 && j >= 1 && j <= Y - 2)) {
                for (int k = 0; k < Z; k++) {
                    const size_t b = column + k;
                    const double F = field[b];
                    const double e = supplied ? edgeLevel - F : 0.0;
                    dField[b] = consumption[b] * F + e;
                }
                continue;
            }
            const double* __restrict f0 = field + (column - alongX);
            const double* __restrict f1 = field + (column - alongY);
            const double* __restrict f2 = field + (column + alongX);
            const double* __restrict f3 = field + (column + alongY);
            for (int k = 0; k < Z; k++) {
                const size_t b = column + k;
                const double F = field[b];
                double S = 0.0;
                S += w0[b] * (f0[k] - F);
                S += w1[b] * (f1[k] - F);
                S += w2[b] * (f2[k] - F);
                S += w3[b] * (f3[k] - F);
                dField[b] = consumption[b] * F + transfer * S;
            }
        }
}

}   // namespace

void weighMedium(MediumWeights& weights, const Boxes<Agent*>* boxes, const MediumParameters& medium)
{
    const size_t n = boxes->boxCount();
    const int* counts = boxes->counts;
    const int X = boxes->X, Y = boxes->Y, Z = boxes->Z;
    const size_t alongX = (size_t)Y * Z, alongY = (size_t)Z;
    weights.consumption.resize(n);
    for (std::vector<double>& w : weights.neighbour)
        w.assign(n, 0.0);
    for (size_t b = 0; b < n; b++)
        weights.consumption[b] = -(double)counts[b];
    for (int i = 1; i <= X - 2; i++)
        for (int j = 1; j <= Y - 2; j++)
            for (int k = 0; k < Z; k++) {
                const size_t b = boxes->boxIndex(i, j, k);
                const size_t neighbours[4] = {b - alongX, b - alongY, b + alongX, b + alongY};
                for (int m = 0; m < 4; m++)
                    weights.neighbour[m][b] = counts[b] > 0 || counts[neighbours[m]] > 0 ? 1.0
                                                                                         : medium.emptyBoxesWeight;
            }
}

int Caspase8Model(double t, const double* y, double* dydt, void* params)
{
    const ModelContext* context = static_cast<const ModelContext*>(params);
    const AgentList<Agent>* list = context->list;
    const Boxes<Agent*>* boxes = context->boxes;
    size_t field = boxes->boxCount();
    // A copy on the stack: no store through dydt can change it, so the
    // rates stay in registers across the cells.
    const Caspase8Rates rates = context->caspase8 ? *context->caspase8 : Caspase8Rates();
    for (int s = 0; s < list->count; s++) {
        size_t row = field + (size_t)caspase8Species * s;
        computeCellDerivatives(rates, mediumAt(boxes, list->agents[s]->position), y + row, dydt + row);
    }
    const MediumParameters medium = context->medium ? *context->medium : MediumParameters();
    if (context->weights)
        computeWeighedBoxFieldDerivatives(boxes, medium, *context->weights, t, y, dydt);
    else
        computeBoxFieldDerivatives(boxes, medium, t, y, dydt);
    return 1;
}
