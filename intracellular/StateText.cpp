#include "intracellular/StateText.h"

#include <cstdlib>

void init(double* values, int n, const char* text)
{
    const char* next = text ? text : "";
    bool readable = true;
    for (int k = 0; k < n; k++) {
        double value = 0.0;
        if (readable) {
            char* end = nullptr;
            float number = std::strtof(next, &end);
            // strtof consumes nothing at the end of the text or at a token
            // that is not a number; from there on every entry is 0.
            readable = end != next;
            if (readable) {
                value = number;
                next = end;
            }
        }
        values[k] = value;
    }
}
