#pragma once
// The contact of one moving cell with one touching partner, one pair at a
// time: the scalar form of the contact pass's pair terms, which the pass
// one cell at a time and the lanes of the vector pass (for the rare pairs
// their rounding guard cannot settle) both use.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kinetics/Contact.h"
#include "model/Agent.h"

inline void reportNonNumberRepulsion(const Agent* cell, int partnerIndex, float partnerRadius, float Frep, float Estar,
                                     float Rstar, float overlap)
{
    std::fprintf(stderr, "Frep=%e\n", Frep);
    std::fprintf(stderr, "Estar=%e\n", Estar);
    std::fprintf(stderr, "Rstar=%e (R(%i)=%e, R(%i)=%e)\n", Rstar, cell->index, cell->radius, partnerIndex,
                 partnerRadius);
    std::fprintf(stderr, "overlapp=%e\n", overlap);
    std::fprintf(stderr, "getAdhesion(i, j)=%e\n", 0.0);
}

// What a moving cell's contacts with partners of one radius and type share:
// E*, R*, the adhesion term and the Hertz terms. Kept for the last partner
// of each kind (substrate or not): a cell's substrate partners mostly share
// one radius.
struct PartnerTerms {
    uint32_t radiusBits = 0;
    int type = -1;   // none yet
    float A = 0.0f;
    HertzPairTerms hertz{};
};

inline uint32_t floatBitsOf(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline const PartnerTerms& termsFor(PartnerTerms& last, const Agent* cell, double inverseRi, float Rj, int tj,
                                    float* const* adhesion, const float* modulusBySubstrate)
{
    // Compared by their bits: -0 and +0 give different terms.
    if (last.type == tj && last.radiusBits == floatBitsOf(Rj))
        return last;
    const int ti = cell->type;
    // effectiveModulus(ti, tj): it depends only on how many are substrate.
    const float Estar = modulusBySubstrate[(ti == SubstrateCell) + (tj == SubstrateCell)];
    // effectiveRadius(Ri, Rj), with 1/Ri taken once per cell.
    const float Rstar = (float)(1.0 / (inverseRi + 1.0 / (double)Rj));
    last.radiusBits = floatBitsOf(Rj);
    last.type = tj;
    last.A = (float)(-2.0 * M_PI * (double)Rstar * (double)adhesion[ti][tj]);
    last.hertz = hertzPairTerms(Estar, Rstar);
    return last;
}

// The contact of one moving cell with one touching partner: adds the push
// to acc, the Hertz pressure to pressure and counts a substrate partner.
template <int D>
inline void addContact(const Agent* cell, double inverseRi, const float* x, const float* y, int partnerIndex, float Rj,
                       int tj, float squared, float* const* adhesion, const float* modulusBySubstrate,
                       PartnerTerms* last, float* acc, float& pressure, int& contacts)
{
    const float Ri = cell->radius;
    float d = std::sqrt(squared);
    float overlap = (Ri + Rj) - d;
    float F = 0.0f;
    // A non-number overlap goes on to be reported below.
    if (!(overlap <= 0.0f)) {
        PartnerTerms& kind = last[tj == SubstrateCell];
        const PartnerTerms& terms = termsFor(kind, cell, inverseRi, Rj, tj, adhesion, modulusBySubstrate);
        float Frep = quickHertzRepulsion(terms.hertz, overlap);
        if (std::isnan(Frep))
            reportNonNumberRepulsion(cell, partnerIndex, Rj, Frep, terms.hertz.Estar, terms.hertz.Rstar, overlap);
        // Maximal Hertz contact pressure of the repulsion alone.
        pressure = quickAddHertzPressure(pressure, Frep, terms.hertz);
        F = Frep + terms.A;
    }
    // Identical centres give no direction to push along: no force.
    if (d != 0.0f) {
        // Positive F pushes the cell away from its partner.
        for (int k = 0; k < D; k++)
            acc[k] = ((y[k] - x[k]) * (-F)) / d + acc[k];
    }
    if (tj == SubstrateCell)
        contacts++;
}
