#pragma once
// The knock-out switches as Python names them: "ephrinb12", "ephb2",
// "ephb3", "wnt", "notch" (the keys 1 to 5 of the window), each "normal",
// "on" (forced on) or "off" (knocked out).
#include <cstdint>
#include <string>

#include "model/Knockouts.h"

extern const char* const knockoutKeys[knockoutSwitchCount];

// The switch of `name`; throws InputError naming the known ones.
int knockoutByName(const std::string& name);

// The value of `name`; throws InputError naming the known ones.
int8_t knockoutValueByName(const std::string& name);

// "normal", "on" or "off".
const char* knockoutValueName(int8_t value);
