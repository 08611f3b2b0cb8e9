/*
 * Gives the sweep one view of three scenarios' parameters, held in a variant, so that most callers
 * need not know which scenario runs. Values pass through in stages: readBaseParameters settles the
 * starting set, checkSweptKey admits a key, trySweptValue checks one value by assigning it in a
 * ParameterTrial, and checkCombination lays a whole combination over the base and checks the
 * result. A ParameterList points into the parameters it was made from, so those must outlive it
 * and keep their alternative.
 */
#include "tools/tissue-sweep/SweepParameters.h"

#include "scenarios/crypt/CryptSummary.h"
#include "scenarios/cylinder/CylinderSummary.h"
#include "scenarios/monolayer/MonolayerSummary.h"

// Index k means the same threshold in both arrays, in findThreshold and in getThresholdKey, which
// does no range check: k must be 0 to 2.
static const char* const thresholdKeys[3] = {"TPwnt", "TPnotch", "TDwnt"};
static const char* const thresholdColumns[3] = {"tpwnt", "tpnotch", "tdwnt"};

bool getScenarioDefaults(const std::string& scenario, SweptParameters& parameters)
{
    if (scenario == "crypt")
        parameters = CryptParameters();
    else if (scenario == "monolayer")
        parameters = MonolayerParameters();
    else if (scenario == "cylinder")
        parameters = CylinderParameters();
    else
        return false;
    return true;
}

bool isCrypt(const SweptParameters& parameters) { return std::holds_alternative<CryptParameters>(parameters); }

ParameterList listSweptParameters(SweptParameters& parameters)
{
    return std::visit([](auto& p) { return listParameters(p); }, parameters);
}

std::vector<std::string> listSweptSummary(const SweptParameters& parameters)
{
    return std::visit([](const auto& p) { return listSummaryNames(p); }, parameters);
}

int findThreshold(const std::string& name)
{
    for (int k = 0; k < 3; k++)
        if (name == thresholdKeys[k] || name == thresholdColumns[k])
            return k;
    return -1;
}

const char* getThresholdKey(int k) { return thresholdKeys[k]; }

bool readBaseParameters(const std::string& path, SweptParameters& base, std::string& error)
{
    // The list points into base, so reading the file writes straight into base, and keys the file
    // leaves out keep the values base came with.
    ParameterList list = listSweptParameters(base);
    if (!path.empty() && !readParameterFile(path, list, error))
        return false;
    std::string key, problem;
    if (!std::visit([&](const auto& p) { return checkParameters(p, key, problem); }, base)) {
        error = (path.empty() ? std::string("the parameters") : path) + ": key '" + key + "': " + problem;
        return false;
    }
    return true;
}

Combination getBaseCombination(const SweptParameters& base)
{
    Combination c;
    const CryptParameters* crypt = std::get_if<CryptParameters>(&base);
    c.thresholds = crypt != nullptr;
    if (crypt) {
        c.tpwnt = crypt->TPwnt;
        c.tpnotch = crypt->TPnotch;
        c.tdwnt = crypt->TDwnt;
    }
    return c;
}

// The list is made from values, the copy, and not from base. Members are initialised in the order
// of their declaration, so values must stay declared before list.
ParameterTrial::ParameterTrial(const SweptParameters& base) : values(base), list(listSweptParameters(values)) {}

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
    // The value stays in the trial after the call; checkCombination clears such leftovers by
    // putting the base back first.
    if (!assignParameter(key + "=" + text, trial.list, problem)) {
        // The assignment itself names the key.
        std::string named = "key '" + key + "': ";
        if (problem.compare(0, named.size(), named) == 0)
            problem.erase(0, named.size());
        error = key + "=" + text + " is refused: " + problem;
        return false;
    }
    // Read back from the field rather than from the text, so a float key returns its value already
    // rounded to single precision.
    setting = getParameterSetting(*findParameter(trial.list, key));
    return true;
}

// A value read by trySweptValue or from a table, back into its field.
static void storeSetting(const Parameter& p, double value)
{
    // A text field matches none of these types and is left as it is; checkSweptKey refuses such
    // keys.
    if (float* const* f = std::get_if<float*>(&p.field))
        **f = (float)value;
    else if (double* const* d = std::get_if<double*>(&p.field))
        **d = value;
    else if (int* const* i = std::get_if<int*>(&p.field))
        **i = (int)value;
}

bool checkCombination(ParameterTrial& trial, const SweptParameters& base, const Combination& combination,
                      std::string& key, std::string& problem)
{
    // The same alternative assigned in place: the list still points into it.
    trial.values = base;
    // A crypt combination carries all three thresholds, swept or not, so they replace the base's
    // without a test.
    if (CryptParameters* crypt = std::get_if<CryptParameters>(&trial.values)) {
        crypt->TPwnt = combination.tpwnt;
        crypt->TPnotch = combination.tpnotch;
        crypt->TDwnt = combination.tdwnt;
    }
    for (const ParameterSetting& s : combination.extras) {
        const Parameter* p = findParameter(trial.list, s.key);
        if (!p) {
            key = s.key;
            problem = "is not a parameter of the scenario";
            return false;
        }
        storeSetting(*p, s.value);
    }
    // The crypt's base passed checkParameters and each value its own range
    // (trySweptValue, or a threshold's), so the set's ranges hold; the
    // other scenarios check the set as a whole.
    if (const CryptParameters* crypt = std::get_if<CryptParameters>(&trial.values))
        return checkParameterRelations(*crypt, key, problem);
    return std::visit([&](const auto& p) { return checkParameters(p, key, problem); }, trial.values);
}
