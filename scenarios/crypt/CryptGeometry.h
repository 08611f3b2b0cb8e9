#pragma once
// The crypt's substrate: a tube of fixed cells along the y axis, closed at
// the bottom (y = cryptBottom) and opening at the mouth (y = cryptMouth)
// into a flat plate that covers the rest of that plane, plus the one stem
// cell that seeds the crypt. Every size comes from the parameters.
#include "model/Agent.h"
#include "model/Boxes.h"
#include "model/RandomEngine.h"
#include "scenarios/crypt/CryptParameters.h"

// Wall radius at height L above the bottom (0 <= L <= H, H the height
// from the bottom to the mouth): the radius R(L) swells by +-wallSwell over
// the height, and the profile f(L) closes the tube from 0 at the bottom to
// 1 at the mouth, so r(0) = 0 and r(H) = mouthRadius. Beyond the mouth the
// result is not a number.
double cryptWallRadius(const CryptParameters& parameters, double L);

// A substrate cell at (x, y, z), filed in the grid and appended.
Agent* addSubstrateCell(AgentList<Agent>* list, Boxes<Agent*>* boxes, float x, float y, float z, float radius);

// The stem cell that seeds the crypt, near the bottom ring's cell on the
// centre line; draws two values from `random`. Prints its position on
// standard output when `verbose`.
Agent* placeSeedCell(AgentList<Agent>* list, Boxes<Agent*>* boxes, const CryptParameters& parameters, bool verbose,
                     RandomEngine& random);

// The wall: rings from the bottom up, each ring by rising angle. Returns
// the number of rings.
int buildCryptWall(AgentList<Agent>* list, Boxes<Agent*>* boxes, const CryptParameters& parameters);

// The plate at the mouth's height over the whole domain but a hole of the
// mouth's radius over the mouth; x is the outer loop, z the inner.
void buildTopPlate(AgentList<Agent>* list, Boxes<Agent*>* boxes, const CryptParameters& parameters);
