/*
 * Checks the crypt parameters a sweep starts from and varies. A base set is read and checked as a
 * whole; a ParameterTrial then serves as scratch space, its list pointing into its own values.
 * Single values are tried on it as text, so they meet the same rules as a parameter file's, and
 * whole combinations are laid over a fresh copy of the base before the relations between keys are
 * checked.
 */
#include "tools/tissue-sweep/SweepParameters.h"

// Both arrays and the sweep's lists of threshold values share this order, so one index serves them
// all.
static const char* const thresholdKeys[3] = {"TPwnt", "TPnotch", "TDwnt"};
static const char* const thresholdColumns[3] = {"tpwnt", "tpnotch", "tdwnt"};

int findThreshold(const std::string& name)
{
    for (int k = 0; k < 3; k++)
        if (name == thresholdKeys[k] || name == thresholdColumns[k])
            return k;
    return -1;
}

const char* getThresholdKey(int k) { return thresholdKeys[k]; }

bool readBaseParameters(const std::string& path, CryptParameters& base, std::string& error)
{
    // The list points into `base`, so it is made after the reset, and reading the file through it
    // fills `base` itself.
    base = CryptParameters();
    ParameterList list = listParameters(base);
    if (!path.empty() && !readParameterFile(path, list, error))
        return false;
    std::string key, problem;
    if (!checkParameters(base, key, problem)) {
        error = (path.empty() ? std::string("the parameters") : path) + ": key '" + key + "': " + problem;
        return false;
    }
    return true;
}

Combination getBaseCombination(const CryptParameters& base)
{
    Combination c;
    c.tpwnt = base.TPwnt;
    c.tpnotch = base.TPnotch;
    c.tdwnt = base.TDwnt;
    return c;
}

// The list is made from the member, not from the argument. Members are initialized in order of
// declaration, so `values` must stay declared before `list`.
ParameterTrial::ParameterTrial(const CryptParameters& base) : values(base), list(listParameters(values)) {}

bool checkSweptKey(const ParameterList& list, const std::string& key, std::string& error)
{
    const Parameter* p = findParameter(list, key);
    if (!p) {
        error = describeUnknownKey(list, key);
        return false;
    }
    if (std::holds_alternative<std::string*>(p->field)) {
        error = "key '" + key + "' holds text, not a number to vary";
        return false;
    }
    return true;
}

bool trySweptValue(ParameterTrial& trial, const std::string& key, const std::string& text, ParameterSetting& setting,
                   std::string& error)
{
    std::string problem;
    if (!assignParameter(key + "=" + text, trial.list, problem)) {
        // The assignment itself names the key.
        std::string named = "key '" + key + "': ";
        // Drops the leading key, which the message built below names already.
        if (problem.compare(0, named.size(), named) == 0)
            problem.erase(0, named.size());
        error = key + "=" + text + " is refused: " + problem;
        return false;
    }
    // Read back from the field rather than from the text, so the setting carries the value after
    // any rounding to the field's type. The value also stays in the trial until something
    // overwrites it.
    setting = getParameterSetting(*findParameter(trial.list, key));
    return true;
}

// A value read by trySweptValue or from a table, back into its field.
static void storeSetting(const Parameter& p, double value)
{
    // The field's type picks the cast; a text field matches no branch and is left as it is.
    if (float* const* f = std::get_if<float*>(&p.field))
        **f = (float)value;
    else if (double* const* d = std::get_if<double*>(&p.field))
        **d = value;
    else if (int* const* i = std::get_if<int*>(&p.field))
        **i = (int)value;
}

bool checkCombination(ParameterTrial& trial, const CryptParameters& base, const Combination& combination,
                      std::string& key, std::string& problem)
{
    // Clears what earlier trials left behind. Assigning in place keeps the list's pointers valid.
    trial.values = base;
    trial.values.TPwnt = combination.tpwnt;
    trial.values.TPnotch = combination.tpnotch;
    trial.values.TDwnt = combination.tdwnt;
    for (const ParameterSetting& s : combination.extras) {
        const Parameter* p = findParameter(trial.list, s.key);
        if (!p) {
            key = s.key;
            problem = "is not a crypt parameter";
            return false;
        }
        storeSetting(*p, s.value);
    }
    // The base passed checkParameters and each value its own range
    // (trySweptValue, or a threshold's), so the set's ranges hold.
    return checkParameterRelations(trial.values, key, problem);
}
