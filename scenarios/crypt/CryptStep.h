#pragma once
// The crypt's own pieces of a time step, between the mechanics calls.
#include "model/Agent.h"
#include "model/Boxes.h"

constexpr float cryptEndTime = 300.0f;      // hours
constexpr float longestCryptStep = 0.1f;    // hours
constexpr float fateRulesStart = 180.0f;    // fate updates run in steps that start after this
constexpr float dayMarksStart = 200.0f;     // result files at the day marks from here on
constexpr float hoursPerDay = 24.0f;
constexpr float newbornRadius = 5.0f;       // both halves of a division
constexpr float divisionRadius = 7.0f;      // a cell this large divides

// Removes the non-substrate cells that touch no substrate cell (their
// `contacts` from this step's contact pass is 0): from the grid, then from
// the list. The cell moved into a freed slot is examined in the next step.
void removeDetachedCells(AgentList<Agent>* list, Boxes<Agent*>* boxes);

// The step from t: the mechanics' choice capped at 0.1 h (a step that is not
// a number becomes 0.1), then shortened so the run ends exactly at endTime
// (300 h in a full run). Sets dt and the time tn at the end of the step.
void limitStepLength(float suggested, float t, float endTime, float& dt, float& tn);

// Whether the step of length dt that ends at tn crosses a multiple of 24 h
// within [200, 300].
bool isDayMark(float tn, float dt);
