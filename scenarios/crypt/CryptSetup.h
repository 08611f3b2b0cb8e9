#pragma once
// The crypt's set-up: threshold overrides, the WNT gradient, the substrate,
// the seed stem cell and the per-type parameters of the mechanics.
#include "kinetics/Contact.h"
#include "model/Agent.h"
#include "model/Boxes.h"
#include "model/Matrix.h"
#include "model/RandomEngine.h"

// Per-type parameters of the mechanics, indexed by cell type; fixed for a run.
struct CryptMechanics {
    float diffusion[cellTypeCount] = {};
    float cycleTime[cellTypeCount] = {};   // hours; 0: the type neither grows nor divides
    float** adhesion = nullptr;            // 8 x 8 from allocMatrix
    ElasticMaterials elastic;

    CryptMechanics() = default;
    CryptMechanics(const CryptMechanics&) = delete;
    CryptMechanics& operator=(const CryptMechanics&) = delete;
    ~CryptMechanics()
    {
        if (adhesion)
            freeMatrix(adhesion, cellTypeCount);
    }
};

// Overrides Agent::TPwnt, Agent::TPnotch and Agent::TDwnt, in that order,
// with the first parameterCount entries (at most three are used; none when
// parameterCount <= 0, and `parameters` may then be null).
void applyThresholdOverrides(const double* parameters, int parameterCount);

// Builds the crypt on an empty list and grid: the seed stem cell first, then
// the wall rings from the bottom up, then the top plate. Sets the WNT
// gradient (1 at y = 30, 0 at y = 180), the pressure threshold 1000 and
// `mechanics`. Prints the seed position (standard output) and
// "SIMULATE (%i)" (standard error) only when `verbose`.
void setUpCrypt(AgentList<Agent>* list, Boxes<Agent*>* boxes, bool verbose, const double* parameters,
                int parameterCount, CryptMechanics& mechanics, RandomEngine& random);
