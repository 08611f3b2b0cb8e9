/*
 * Translates between the names Python uses for the switches and their values and the numbers the
 * model uses.
 */
#include "python/KnockoutNames.h"

#include "python/Errors.h"

// The position of a name is its switch number, so the order must match the model's switches.
const char* const knockoutKeys[knockoutSwitchCount] = {"ephrinb12", "ephb2", "ephb3", "wnt", "notch"};

int knockoutByName(const std::string& name)
{
    for (int k = 0; k < knockoutSwitchCount; k++)
        if (name == knockoutKeys[k])
            return k;
    throw InputError("unknown knock-out '" + name + "' (the switches are ephrinb12, ephb2, ephb3, wnt and notch)");
}

int8_t knockoutValueByName(const std::string& name)
{
    if (name == "normal")
        return unaltered;
    if (name == "on")
        return forcedOn;
    if (name == "off")
        return knockedOut;
    throw InputError("a knock-out switch is \"normal\", \"on\" or \"off\", not '" + name + "'");
}

const char* knockoutValueName(int8_t value)
{
    // A value that is neither forcedOn nor knockedOut reads as "normal".
    return value == forcedOn ? "on" : value == knockedOut ? "off" : "normal";
}
