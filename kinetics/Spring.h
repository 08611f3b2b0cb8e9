#pragma once
// Linear springs between pairs of cells. A spring names its cells by list
// slot; keeping the slots current when erase() moves a cell is the task of
// whoever made the springs.
#include "model/Agent.h"

// Stiffness of every spring.
constexpr float springStiffness = 100000.0f;

template <class T>
struct Spring {
    T A = 0;          // slot of the first cell
    T B = 0;          // slot of the second cell
    float L = 0.0f;   // rest length

    Spring() = default;
    Spring(T a, T b, float restLength) : A(a), B(b), L(restLength) {}
};

// Adds each spring's force -(|AB| - L)*stiffness along the line of centres
// to its two cells (equal and opposite, substrate cells included), over the
// first D components. A spring whose cells are at one point adds nothing.
void addSpringForces(AgentList<Agent>* list, int D, Spring<int>** springs, int n);
