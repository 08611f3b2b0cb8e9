#pragma once
// The crypt's own pieces of a time step, between the mechanics calls.
#include "model/Agent.h"
#include "model/Boxes.h"
#include "scenarios/crypt/CryptParameters.h"

// Removes the non-substrate cells that touch no substrate cell (their
// `contacts` from this step's contact pass is 0): from the grid, then from
// the list. The cell moved into a freed slot is examined in the next step.
void removeDetachedCells(AgentList<Agent>* list, Boxes<Agent*>* boxes);

// The step from t: the mechanics' choice capped at `longest` (a step that
// is not a number becomes `longest`), then shortened so the run ends
// exactly at endTime. Sets dt and the time tn at the end of the step.
void limitStepLength(float suggested, float longest, float t, float endTime, float& dt, float& tn);

// Whether the step of length dt that ends at tn crosses a multiple of a day
// within [dayMarksStart, endTime] of the parameters.
bool isDayMark(const CryptParameters& parameters, float tn, float dt);
