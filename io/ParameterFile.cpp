/*
 * Moves values between text and the fields that the entries of a ParameterList point at. TOML text
 * is parsed and walked table by table, and a KEY=VALUE assignment is split by hand; both find the
 * parameter by its dotted key and pass numbers through storeNumber, so they share the same range
 * checks. Values are stored as soon as they are read, so a read that fails may already have
 * changed the fields of earlier keys. In the other direction the current field values are written
 * as a TOML file, as a table of documentation or as text for comparing two lists.
 */
#include "io/ParameterFile.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <limits>

#include <toml++/toml.h>

#include "io/BoundedRead.h"
#include "io/TomlKeyDepth.h"

namespace {

// A parameter file is a few kB; a cap keeps a wrong path from filling the
// memory.
constexpr size_t parameterFileLimit = size_t(1) << 20;   // 1 MiB

std::string where(const std::string& name, const toml::source_region& source)
{
    return name + ":" + std::to_string(source.begin.line) + ":" + std::to_string(source.begin.column) + ": ";
}

// Edit distance of two keys, for the suggestion of a key that is unknown.
size_t editDistance(const std::string& a, const std::string& b)
{
    // One row of the usual distance table is enough: after round i, row[j] is the number of
    // insertions, deletions and replacements between the first i characters of `a` and the first j
    // of `b`. "stem" and "steam" are 1 apart.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); j++)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); i++) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); j++) {
            // The old row[j] is saved before it is overwritten, because the next column needs it
            // as its diagonal neighbour.
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The dot must follow directly: "cycle_time" is a table of "cycle_time.stem", but "cycle" is not.
// The length test comes first so that the character after the prefix exists.
bool isTablePrefix(const ParameterList& list, const std::string& key)
{
    for (const Parameter& p : list)
        if (p.key.size() > key.size() && p.key.compare(0, key.size(), key) == 0 && p.key[key.size()] == '.')
            return true;
    return false;
}

// The shortest decimal of `value` that reads back to the same number (of
// `most` 9 digits: a float; 17: a double), as TOML writes a float: whole
// numbers as "300.0", others as "0.33" or "1e-30".
std::string shortest(double value, int most)
{
    char text[64];
    // Below 1e15 the plain form is short and exact. Larger whole numbers go through the search
    // below, where 1e15 becomes "1e+15".
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof text, "%.1f", value);
        return text;
    }
    // Adds digits until the text reads back. The float 0.33 is slightly more than 0.33 as a
    // double; "0.3" gives another float, but "0.33" gives the same one, so the search stops at two
    // digits.
    for (int digits = 1; digits <= most; digits++) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        double back = std::strtod(text, nullptr);
        if (most <= 9 ? (float)back == (float)value : back == value)
            break;
    }
    std::string s = text;
    // A large whole number such as 1234567890123456 comes out as bare digits, which TOML would
    // take for an integer. The 'n' leaves "inf" and "nan" without a suffix.
    if (s.find_first_of(".en") == std::string::npos)
        s += ".0";
    return s;
}

std::string formatNumber(double value) { return shortest(value, 17); }

// An infinite limit means that there is none on that side. A low of 0 that is excluded gives "> 0"
// without a high limit and "0 (excluded) to 1" with a high of 1. Text has no range and gives an
// empty string.
std::string describeRange(const Parameter& p)
{
    if (std::holds_alternative<std::string*>(p.field))
        return "";
    const bool integer = std::holds_alternative<int*>(p.field);
    auto number = [&](double v) {
        if (integer)
            return std::to_string((long long)v);
        std::string s = formatNumber(v);
        // Limits read better without the ".0" that formatNumber adds to whole numbers.
        return s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0 ? s.substr(0, s.size() - 2) : s;
    };
    const bool bounded = std::isfinite(p.high);
    if (!std::isfinite(p.low) && !bounded)
        return "any";
    if (!bounded)
        return (p.lowExcluded ? "> " : ">= ") + number(p.low);
    return number(p.low) + (p.lowExcluded ? " (excluded)" : "") + " to " + number(p.high);
}

bool inRange(const Parameter& p, double value, std::string& problem)
{
    // Tested first because an infinite value would pass the comparison with an infinite upper
    // limit.
    if (!std::isfinite(value)) {
        problem = "not a finite number";
        return false;
    }
    bool below = p.lowExcluded ? !(value > p.low) : !(value >= p.low);
    if (below || !(value <= p.high)) {
        problem = "must be " + describeRange(p) + ", not " + formatNumber(value);
        return false;
    }
    return true;
}

// A number checked against the parameter's range, then stored in its field.
bool storeNumber(const Parameter& p, double value, std::string& problem)
{
    // The field is written only after the checks for its type have passed, so a refused number
    // leaves the old value in place. The range is compared in double precision, before any
    // rounding to float.
    if (!inRange(p, value, problem))
        return false;
    if (float* const* f = std::get_if<float*>(&p.field)) {
        // The shortest decimal of FLT_MAX lies a little above it, and reads
        // back to it: only what rounds to infinity is too large.
        if (std::isinf((float)value)) {
            problem = "too large for a single-precision number";
            return false;
        }
        **f = (float)value;
    } else if (double* const* d = std::get_if<double*>(&p.field)) {
        **d = value;
    } else if (int* const* i = std::get_if<int*>(&p.field)) {
        // 29.0 is stored as 29, while 2.5 is refused instead of being cut to 2.
        if (value != std::floor(value)) {
            problem = "must be a whole number";
            return false;
        }
        // Converting a double that does not fit into an int is undefined behaviour, so this has to
        // precede the cast.
        if (!(value >= INT_MIN && value <= INT_MAX)) {
            problem = "too large for a whole number";
            return false;
        }
        **i = (int)value;
    }
    return true;
}

// One leaf of the file: its value, of the parameter's type.
bool readLeaf(const Parameter& p, const toml::node& node, std::string& problem)
{
    // Text is taken as it is, with no range to check, and a bare number is not turned into text.
    if (std::string* const* text = std::get_if<std::string*>(&p.field)) {
        if (!node.is_string()) {
            problem = "must be text in quotes";
            return false;
        }
        **text = node.as_string()->get();
        return true;
    }
    // A whole number may be written "29.0", as on the command line.
    if (node.is_integer())
        return storeNumber(p, (double)node.as_integer()->get(), problem);
    if (node.is_floating_point())
        return storeNumber(p, node.as_floating_point()->get(), problem);
    // Reached by anything that is neither an integer nor a float, such as a quoted number, a
    // boolean, a date or an array.
    problem = std::holds_alternative<int*>(p.field) ? "must be a whole number" : "must be a number";
    return false;
}

// The parts of the deepest key of `list` ("adhesion.stem.substrate": 3).
int deepestKey(const ParameterList& list)
{
    // A key has one part more than it has dots. Starting at 1 gives an empty list a usable depth
    // as well.
    int most = 1;
    for (const Parameter& p : list)
        most = std::max(most, 1 + (int)std::count(p.key.begin(), p.key.end(), '.'));
    return most;
}

// `seen` holds the whole keys read so far: a quoted dotted key
// ("cycle_time.stem" = 18) is another key to TOML than stem in the
// [cycle_time] table, but the same parameter.
bool readTable(const toml::table& table, const std::string& prefix, const std::string& name, ParameterList& list,
               std::vector<std::string>& seen, std::string& error)
{
    // Walks one table and calls itself for the inner ones, with `prefix` as the dotted path so
    // far. It stops at the first error.
    for (auto&& [k, node] : table) {
        std::string key = prefix.empty() ? std::string(k.str()) : prefix + "." + std::string(k.str());
        const toml::source_region& source = k.source();   // a lambda cannot capture a binding in C++17
        auto at = [&] { return where(name, source); };
        if (const toml::table* inner = node.as_table()) {
            if (!isTablePrefix(list, key)) {
                // Named by its first value's whole key, as the user meant it
                // ("cycletime.stem", not "cycletime").
                std::string whole = key;
                // Follows the first entry of each inner table down to a value or an empty table,
                // so [cycletime] with stem = 18 is reported as "cycletime.stem".
                for (const toml::table* t = inner; t && !t->empty();) {
                    auto first = t->begin();
                    whole += "." + std::string(first->first.str());
                    t = first->second.as_table();
                }
                error = at() + describeUnknownKey(list, whole);
                return false;
            }
            // Only tables that lead to a known key are entered, so the recursion goes no deeper
            // than the longest key of the list.
            if (!readTable(*inner, key, name, list, seen, error))
                return false;
            continue;
        }
        // A single value given to a table's name, as in adhesion = 3, finds no parameter either;
        // describeUnknownKey then answers with the keys of that table.
        const Parameter* p = findParameter(list, key);
        if (!p) {
            error = at() + describeUnknownKey(list, key);
            return false;
        }
        // Tested before the value is read, so a second spelling of a key cannot overwrite what the
        // first one stored.
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            error = at() + "key '" + key + "' is set twice";
            return false;
        }
        seen.push_back(key);
        std::string problem;
        if (!readLeaf(*p, node, problem)) {
            // The position here is that of the value, whereas the errors above point at the key.
            error = where(name, node.source()) + "key '" + key + "': " + problem;
            return false;
        }
    }
    return true;
}

}   // namespace

// The nearest of the keys and of the tables they lie in ("cycle_time",
// "adhesion.stem"), when it is near enough to be what was meant.
std::string describeUnknownKey(const ParameterList& list, const std::string& key)
{
    if (isTablePrefix(list, key))
        return describeTableKey(list, key);
    std::string nearest;
    size_t best = std::numeric_limits<size_t>::max();
    // Tries each key at every dot and then whole: "adhesion", "adhesion.stem",
    // "adhesion.stem.substrate". The strict comparison keeps the earliest of equally near
    // candidates.
    for (const Parameter& p : list)
        for (size_t end = p.key.find('.');; end = p.key.find('.', end + 1)) {
            std::string candidate = p.key.substr(0, end);
            size_t d = editDistance(key, candidate);
            if (d < best) {
                best = d;
                nearest = candidate;
            }
            if (end == std::string::npos)
                break;
        }
    std::string message = "unknown key '" + key + "'";
    // Keys shorter than 12 characters may be 3 edits off, longer ones a third of their length: 10
    // for a key of 30. Anything farther away gets no suggestion.
    if (!nearest.empty() && best <= std::max<size_t>(3, key.size() / 3))
        message += " (did you mean '" + nearest + "'?)";
    return message;
}

std::string describeTableKey(const ParameterList& list, const std::string& key)
{
    // Expects `key` to be a table of the list; otherwise the names and the example stay empty.
    // Deeper keys are folded into one entry, so for "adhesion" the key "adhesion.stem.substrate"
    // is listed as "stem.*".
    std::vector<std::string> names;
    std::string example;   // the first whole key in the table
    for (const Parameter& p : list)
        if (p.key.size() > key.size() && p.key.compare(0, key.size(), key) == 0 && p.key[key.size()] == '.') {
            if (example.empty())
                example = p.key;
            std::string rest = p.key.substr(key.size() + 1);
            size_t dot = rest.find('.');
            std::string name = dot == std::string::npos ? rest : rest.substr(0, dot) + ".*";
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    std::string message = "key '" + key + "' is a table of values, not one; its keys: ";
    for (size_t k = 0; k < names.size(); k++)
        message += (k == 0 ? "" : ", ") + names[k];
    return message + " (as in '" + example + "')";
}

// The match is exact, with no trimming or folding of case. The pointer leads into `list` and must
// not be kept beyond it; null means that the key is unknown.
const Parameter* findParameter(const ParameterList& list, const std::string& key)
{
    for (const Parameter& p : list)
        if (p.key == key)
            return &p;
    return nullptr;
}

bool readParameterText(const std::string& text, const std::string& name, ParameterList& list, std::string& error)
{
    int line = 0, column = 0;
    const int most = deepestKey(list);
    // Runs before the parser, so a key with too many parts is refused, with its position, before
    // any tables are built for it.
    if (!keysWithinDepth(text, most, line, column)) {
        error = name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": a key of more than " +
                std::to_string(most) + " parts: no parameter's key is that deep";
        return false;
    }
    toml::table root;
    std::vector<std::string> seen;
    // The parser reports bad syntax by throwing; it is turned into the false and `error` that
    // callers expect.
    try {
        root = toml::parse(text, name);
    } catch (const toml::parse_error& e) {
        error = where(name, e.source()) + std::string(e.description());
        return false;
    }
    return readTable(root, "", name, list, seen, error);
}

bool readParameterFile(const std::string& path, ParameterList& list, std::string& error)
{
    std::string text, problem;
    if (!readBoundedFile(path, parameterFileLimit, text, problem)) {
        error = "cannot read parameter file '" + path + "': " + problem;
        return false;
    }
    return readParameterText(text, path, list, error);
}

bool assignParameter(const std::string& assignment, ParameterList& list, std::string& error)
{
    // The first '=' separates, so a text value may itself contain one. Blanks are kept: "a = 1"
    // looks for the key "a " and does not find it.
    size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) {
        error = "'" + assignment + "' is not KEY=VALUE";
        return false;
    }
    std::string key = assignment.substr(0, equals), value = assignment.substr(equals + 1);
    const Parameter* p = findParameter(list, key);
    if (!p) {
        error = describeUnknownKey(list, key);
        return false;
    }
    std::string problem;
    // Text from an assignment needs no quotes and may be empty; an empty number is refused below.
    if (std::string* const* text = std::get_if<std::string*>(&p->field)) {
        **text = value;
        return true;
    }
    // Decimal numbers only: strtod would also read "0x1p3" or "inf".
    char* end = nullptr;
    // Cleared because strtod sets ERANGE only when a number is out of range, as "1e999" is, and
    // leaves an older errno alone otherwise.
    errno = 0;
    double number = value.empty() || value.find_first_of("xXnN") != std::string::npos
                        ? NAN
                        : std::strtod(value.c_str(), &end);
    // When the word was ruled out beforehand, strtod never ran and `end` is still null, hence the
    // test before it is followed. "12abc" fails because the conversion stops at the 'a'.
    if (std::isnan(number) || (end && *end != '\0') || errno == ERANGE) {
        error = "key '" + key + "': '" + value + "' is not a number";
        return false;
    }
    if (!storeNumber(*p, number, problem)) {
        error = "key '" + key + "': " + problem;
        return false;
    }
    return true;
}

// Checks what the fields hold now, however it got there, and reports the first parameter that is
// out of range. Text parameters are passed over.
bool checkParameterRanges(const ParameterList& list, std::string& key, std::string& problem)
{
    for (const Parameter& p : list) {
        double value;
        if (float* const* f = std::get_if<float*>(&p.field))
            value = **f;
        else if (double* const* d = std::get_if<double*>(&p.field))
            value = **d;
        else if (int* const* i = std::get_if<int*>(&p.field))
            value = **i;
        else
            continue;
        if (!inRange(p, value, problem)) {
            key = p.key;
            return false;
        }
    }
    return true;
}

std::string formatParameterValue(const Parameter& p)
{
    // Nine digits suffice for a float, so 0.33 is written as "0.33" and not with the extra digits
    // its double form would show.
    if (float* const* f = std::get_if<float*>(&p.field))
        return shortest(**f, 9);
    if (double* const* d = std::get_if<double*>(&p.field))
        return formatNumber(**d);
    if (int* const* i = std::get_if<int*>(&p.field))
        return std::to_string(**i);
    // A TOML basic string: backslash, quote and control characters escaped.
    std::string out = "\"";
    // As unsigned char, the bytes of UTF-8 text from 0x80 up are not negative and so are not taken
    // for control characters; they pass through unchanged.
    for (unsigned char c : **std::get_if<std::string*>(&p.field)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20 || c == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

std::string formatParameterFile(const ParameterList& list, const std::string& heading)
{
    std::string out;
    size_t start = 0;
    // Each line of the heading gets its own '#', as a bare second line would be read as TOML. An
    // empty heading adds nothing, and a final line break adds no empty comment.
    while (start < heading.size()) {
        size_t end = heading.find('\n', start);
        if (end == std::string::npos)
            end = heading.size();
        out += "# " + heading.substr(start, end - start) + "\n";
        start = end + 1;
    }
    // Keys of the top level first: after a table's header every key belongs
    // to that table. Then each table, in the order of its first key.
    auto tableOf = [](const std::string& key) {
        // The last dot divides table and leaf: "adhesion.stem.substrate" goes under
        // [adhesion.stem] as "substrate".
        size_t dot = key.find_last_of('.');
        return dot == std::string::npos ? std::string() : key.substr(0, dot);
    };
    // The empty name stands for the top level and is entered beforehand, so it comes first even
    // when the list starts with a key inside a table.
    std::vector<std::string> tables = {""};
    for (const Parameter& p : list) {
        std::string t = tableOf(p.key);
        bool seen = false;
        for (const std::string& known : tables)
            seen = seen || known == t;
        if (!seen)
            tables.push_back(t);
    }
    for (const std::string& t : tables) {
        if (!t.empty())
            out += "\n[" + t + "]\n";
        for (const Parameter& p : list) {
            if (tableOf(p.key) != t)
                continue;
            std::string leaf = t.empty() ? p.key : p.key.substr(t.size() + 1);
            std::string line = leaf + " = " + formatParameterValue(p);
            // Padding lines the comments up in one column; a longer entry is not cut but pushes
            // its comment to the right.
            if (line.size() < 32)
                line.resize(32, ' ');
            line += " # " + p.meaning;
            const std::string& unit = p.unit;
            std::string range = describeRange(p);
            // Unit and range share one bracket, for example "(h; > 0)"; the semicolon appears only
            // when both are there.
            if (!unit.empty() || !range.empty())
                line += " (" + unit + (unit.empty() || range.empty() ? "" : "; ") + range + ")";
            out += line + "\n";
        }
    }
    return out;
}

std::string describeParameters(const ParameterList& list)
{
    // The "default" column shows what the fields hold at the time of the call, so it gives the
    // defaults only while nothing has been read into them.
    std::string out = "| key | default | unit | range | meaning |\n|---|---|---|---|---|\n";
    for (const Parameter& p : list)
        out += "| `" + p.key + "` | " + formatParameterValue(p) + " | " + p.unit + " | " + describeRange(p) + " | " +
               p.meaning + " |\n";
    return out;
}

std::string firstDifferingParameter(const ParameterList& a, const ParameterList& b)
{
    // Compares position by position, so both lists must have the same order. Values are compared
    // as they would be written, which treats the field types alike. An empty result means no
    // difference.
    for (size_t k = 0; k < a.size() && k < b.size(); k++)
        if (a[k].key != b[k].key || formatParameterValue(a[k]) != formatParameterValue(b[k]))
            return a[k].key;
    return a.size() == b.size() ? "" : "(the lists differ)";
}
