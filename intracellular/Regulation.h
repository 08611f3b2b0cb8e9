#pragma once
// Small regulation functions of the intracellular models: the activating and
// the inhibiting Hill function, and an Erlang-distributed random duration.
#include "model/RandomEngine.h"

// Activating Hill function 1 / (1 + (threshold/value)^exponent): 0 at
// value 0, one half at the threshold, towards 1 above it.
float enhance(float value, float threshold, int exponent);

// Inhibiting Hill function 1 / (1 + (value/threshold)^exponent): 1 at
// value 0, one half at the threshold, towards 0 above it.
float inhibit(float value, float threshold, int exponent);

// A random duration with the given mean, Erlang distributed with `phases`
// phases (a whole number gives a sum of that many exponential durations of
// mean mean/phases). Draws ceil(phases) numbers from `random`; 100 phases or
// more are taken as deterministic and return `mean` without drawing, as does
// 0 (which would divide by zero). Negative phases draw nothing and give 0.
float erl(float mean, float phases, RandomEngine& random);
