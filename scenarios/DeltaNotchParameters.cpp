/*
 * Binds fields of p to keys with a range, unit and meaning; the entries hold the fields'
 * addresses, so p must outlive the list.
 */
#include "scenarios/DeltaNotchParameters.h"

#include "scenarios/ParameterLists.h"

ParameterList listParameters(DeltaNotchParameters& p)
{
    // The trailing true excludes the lower bound itself: a threshold of 0 is out of range, an
    // exponent of 0 is in.
    return {
        realParameter("delta_notch.hill_threshold", p.hillThreshold, 0, unbounded, "",
                      "the level at which Notch activation and Delta repression are half way", true),
        wholeParameter("delta_notch.hill_exponent", p.hillExponent, 0, 64, "exponent of both Hill functions"),
        realParameter("delta_notch.exchange_rate", p.exchangeRate, 0, unbounded, "1/h",
                      "exchange factor of the field between neighbouring boxes"),
        realParameter("delta_notch.side_value", p.sideValue, -unbounded, unbounded, "",
                      "level the field's boxes on the x and y sides are drawn towards"),
    };
}
