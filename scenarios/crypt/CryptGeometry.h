#pragma once
// The crypt's substrate: a tube of fixed cells along the y axis, closed at
// the bottom (y = 30) and opening at y = 180 into a flat plate that covers
// the rest of that plane, plus the one stem cell that seeds the crypt.
#include "model/Agent.h"
#include "model/Boxes.h"
#include "model/RandomEngine.h"

constexpr float cryptBottom = 30.0f;    // y of the closed end
constexpr float cryptMouth = 180.0f;    // y of the mouth and the plate
constexpr float cryptHeight = 150.0f;   // cryptMouth - cryptBottom
constexpr float mouthRadius = 60.0f;
constexpr float substrateRadius = 5.0f;
constexpr float substrateSpacing = 5.0f;   // between neighbours on a ring and on the plate
constexpr float seedRadius = 5.1f;

// Wall radius at height L above the bottom (0 <= L <= 150): the radius R(L)
// swells by +-25 % over the height, and the profile f(L) closes the tube
// from 0 at the bottom to 1 at the mouth, so r(0) = 0 and r(150) = 60.
// Beyond the mouth the result is not a number.
double cryptWallRadius(double L);

// A substrate cell at (x, y, z), filed in the grid and appended.
Agent* addSubstrateCell(AgentList<Agent>* list, Boxes<Agent*>* boxes, float x, float y, float z);

// The stem cell that seeds the crypt, near the bottom ring's cell on the
// centre line; draws two values from `random`. Prints its position on
// standard output when `verbose`.
Agent* placeSeedCell(AgentList<Agent>* list, Boxes<Agent*>* boxes, bool verbose, RandomEngine& random);

// The wall: rings from the bottom up, each ring by rising angle. Returns
// the number of rings.
int buildCryptWall(AgentList<Agent>* list, Boxes<Agent*>* boxes);

// The plate at y = 180 over the whole domain but a hole of radius 60 over
// the mouth; x is the outer loop, z the inner.
void buildTopPlate(AgentList<Agent>* list, Boxes<Agent*>* boxes);
