/*
 * Describes the files a run leaves behind as JSON, looked up by file name: the format, when the
 * file is written, how its blocks are laid out and what each column means. A chain of name tests
 * picks the entry, and the first match returns. Small helpers build the column arrays and wrap
 * them into one object, leaving out the keys that do not apply. Nothing is read from disk, so the
 * texts here have to be kept in step by hand with the code that writes the files.
 */
#include "io/ResultCatalog.h"

#include <vector>

#include "intracellular/Caspase8Species.h"

using Json = nlohmann::ordered_json;

namespace {

// One column of a table. The members are bare pointers, so they must point at text that outlives
// the struct; the entries here use string literals.
struct Column {
    const char* name;
    const char* unit;
    const char* meaning;
};

// The JSON library turns a braced list of pairs that each start with a string into an object, so
// each column becomes one object. The ordered JSON type keeps name, unit and meaning in that
// order.
Json columns(const std::vector<Column>& list)
{
    Json out = Json::array();
    for (const Column& c : list)
        out.push_back({{"name", c.name}, {"unit", c.unit}, {"meaning", c.meaning}});
    return out;
}

// The eight fractions of a crypt profile row, in the order of the types.
Json fractions(const char* of)
{
    // The position in this array is the cell type's number, and it is also the k in the column
    // name: "progenitor" at index 5 describes f5. The loop below runs to a literal 8, so a new
    // type needs both changed.
    const char* types[] = {
        "stem cell",           "niche Delta cell", "Delta cell A",     "Delta cell B",
        "differentiated cell", "progenitor",       "Delta progenitor", "substrate cell (never counted: always 0)"};
    Json out = Json::array();
    for (int k = 0; k < 8; k++)
        out.push_back({{"name", "f" + std::to_string(k)},
                       {"unit", "1"},
                       {"meaning", std::string(of) + std::to_string(k) + ", " + types[k]}});
    return out;
}

// A null `blocks` or a null `table` leaves its key out of the result. An empty array is not null,
// so a file without columns has to pass Json(), not columns({}).
Json file(const char* format, const char* when, const char* blocks, Json table)
{
    Json out = {{"format", format}, {"when", when}};
    if (blocks)
        out["blocks"] = blocks;
    if (!table.is_null())
        out["columns"] = std::move(table);
    return out;
}

// Columns first, then the eight fractions.
Json withFractions(const std::vector<Column>& first, const char* of)
{
    // The order of the array is the order of the columns in the file, so the leading columns must
    // be added before the fractions.
    Json out = columns(first);
    for (Json& f : fractions(of))
        out.push_back(std::move(f));
    return out;
}

// Searching backwards from position 0 can only match at the very start, so the rest of the text is
// not scanned.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }
bool endsWith(const std::string& text, const char* suffix)
{
    std::string s(suffix);
    // The length is compared first because the subtraction is unsigned: for a name shorter than
    // the suffix it would wrap round, and compare would throw for a position past the end.
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

// Shared by the entries for the moving cells and for the substrate. "state" is one array with 18
// components per point, unlike the others, which hold one value per point.
const std::vector<Column> vtkArrays = {
    {"radius", "length", "the cell's radius (Float32)"},
    {"type", "1", "the cell type 0 .. 7 (Int32)"},
    {"pressure", "force/length^2", "the summed Hertz contact pressure (Float32)"},
    {"contacts", "1", "touching substrate cells (Int32)"},
    {"wnt", "1", "the WNT level; not a number where the scenario sets no gradient (Float32)"},
    {"state", "amount", "the monolayer only: the 18 caspase-8 species of state.dat's columns 2-19 (Float64 x 18)"},
};

}   // namespace

// Names are compared whole, so a name with a leading folder is not recognised, except for the vtk
// entries, which include theirs, and the .png test, which looks only at the ending.
Json describeResultFile(const std::string& name)
{
    // For example, j = 2 is the slab 28 <= y < 42.
    const char* rowColumn = "j: the slab 14 j <= y < 14 (j + 1) along the crypt axis";
    // Time, row and eight fractions make ten columns, the layout that readProfileBlocks takes as
    // blocks with a time.
    if (name == "profiles.dat")
        return file("text", "emptied at the start; one block more at each day mark (216, 240, 264, 288 h)",
                    "one block per day mark, rows rising, only rows with cells; blocks end with two empty lines",
                    withFractions({{"time", "h", "floor of the day mark's time (%e)"}, {"row", "1", rowColumn}},
                                  "fraction of the row's cells of type "));
    // The day marks 216, 240, 264 and 288 give i = 0, 1, 2 and 3: (216 - 200) / 24 is 0.67, cut to
    // 0. Whatever stands between prefix and suffix is accepted unchecked.
    if (startsWith(name, "snapshot_t") && endsWith(name, ".dat"))
        return file("text", "at its day mark (i = trunc((t - 200) / 24)), in the writing mode only", nullptr,
                    withFractions({{"row", "1", rowColumn}}, "fraction of the row's cells of type "));
    if (name == "cells.dat")
        return file("text", "replaced at each day mark: the population at the latest one",
                    "eight groups, types 0 to 7 in order, each ending with one empty line; cells in slot order",
                    columns({{"x", "length", "centre (%f)"},
                             {"y", "length", "centre, along the crypt axis (%f)"},
                             {"z", "length", "centre (%f)"},
                             {"type", "1", "the cell type 0 .. 7"}}));
    // Three files share one layout without a time column; they differ only in what the fractions
    // mean and in when the file is written.
    if (name == "profiles_avg.dat" || name == "profiles_avg_mean.dat" || name == "profiles_avg_std.dat") {
        const char* of = name == "profiles_avg_std.dat"
                             ? "population standard deviation over the replicates of the averaged fraction of type "
                         : name == "profiles_avg_mean.dat"
                             ? "mean over the replicates of the averaged fraction of type "
                             : "fraction over all day marks so far of type ";
        return file("text",
                    name == "profiles_avg.dat" ? "replaced at each day mark" : "at the end, from the replicates",
                    nullptr, withFractions({{"row", "1", rowColumn}}, of));
    }
    // The null table leaves "columns" out, since a binary file has none.
    if (name == "checkpoint.bin")
        return file(
            "binary", "replaced at the end of every step that completes a checkpoint interval",
            "TISSUECP, format version, payload size, CRC-32, the scenario and its named sections (io/CheckpointFile.h)",
            Json());
    if (name == "params.toml")
        return file("toml", "at the start: every parameter of the run, from which --params repeats it",
                    "one key = value per line, in tables by the keys' first parts (docs/parameters.md)", Json());
    if (name == "countApt.dat")
        return file("text", "opened for appending at the start and closed at the end; nothing is written into it",
                    nullptr, Json());
    if (name == "state.dat") {
        std::vector<Column> list = {
            {"t0", "h", "start of the step that crossed the hour; the integration ran from t0 to t0 + 1"}};
        // t0 comes first, so species yk is column k + 2 counted from 1: y0 is column 2 and y17 is
        // column 19, the range the vtk "state" array refers to.
        Json out = columns(list);
        for (int k = 0; k < caspase8Species; k++)
            out.push_back({{"name", caspase8SpeciesNames[k]},
                           {"unit", "amount"},
                           {"meaning", "species y" + std::to_string(k) + " of the cell in slot 0 at t0 + 1"}});
        return file("text", "replaced with one line more at every whole simulated hour; the lines of standard output",
                    nullptr, out);
    }
    // One column more than state.dat: the hour label goes in front, which moves species yk to
    // column k + 3. The hour stays a plain label in both files, while t0 is itself averaged or
    // given as a deviation.
    if (name == "state_mean.dat" || name == "state_std.dat") {
        const bool mean = name == "state_mean.dat";
        Json out = columns(
            {{"hour", "h", "k: the line of the replicates' state.dat that integrated up to about hour k"},
             {"t0", "h", mean ? "mean over the replicates of t0" : "deviation of t0"}});
        for (int k = 0; k < caspase8Species; k++)
            out.push_back(
                {{"name", caspase8SpeciesNames[k]},
                 {"unit", "amount"},
                 {"meaning", std::string(mean ? "mean" : "population standard deviation") +
                                 " over the replicates of species y" + std::to_string(k) + " of the cell in slot 0"}});
        return file("text", "at the end, from the replicates", nullptr, out);
    }
    if (name == "height_mean.dat" || name == "height_std.dat") {
        // This text ends in "of the" so that the plain meanings further down can be appended to
        // it.
        const std::string of = name == "height_mean.dat" ? "mean over the replicates that list the bin of the "
                                                         : "population standard deviation over the replicates "
                                                           "that list the bin of the ";
        // Time and bin identify the line and are not statistics, so they get no prefix. For
        // example, k = 3 is the bin 21 <= x < 28.
        Json table = columns(
            {{"time", "h", "the block's label"}, {"bin", "1", "k: the bin 7 k <= x < 7 (k + 1) along the floor"}});
        for (const Column& c : std::vector<Column>{{"height", "length", "largest y"},
                                                   {"pressure", "force/length^2", "largest pressure"},
                                                   {"shiftX", "length", "summed a_x dt"},
                                                   {"shiftY", "length", "summed a_y dt"}})
            table.push_back({{"name", c.name}, {"unit", c.unit}, {"meaning", of + c.meaning}});
        // The count matters to a reader because a replicate that lacks the bin is left out of the
        // statistics here, whereas a missing row in the profile files counts as zeros.
        table.push_back({{"name", "replicates"},
                         {"unit", "1"},
                         {"meaning",
                          "how many replicates list the bin in "
                          "this block"}});
        return file("text", "at the end, from the replicates",
                    "one block per block of the replicates' height.dat, bins rising; blocks end with two empty "
                    "lines",
                    table);
    }
    // The label lies one step back and is cut to a whole number: with t = 10 and dt = 0.01 it is
    // trunc(9.99) = 9.
    if (name == "height.dat")
        return file("text", "replaced with one block more every 10 simulated hours and at the end",
                    "one block per output, bins rising, only bins an ordinary cell covered since the last block; "
                    "blocks end with two empty lines",
                    columns({{"time", "h", "the block's label, trunc(t - dt) of the step that wrote it"},
                             {"bin", "1", "k: the bin 7 k <= x < 7 (k + 1) along the floor"},
                             {"height", "length", "largest y of the cells covering the bin since the last block"},
                             {"pressure", "force/length^2", "largest pressure of those cells"},
                             {"shiftX", "length", "sum of a_x dt of those cells over the steps since the last block"},
                             {"shiftY", "length", "sum of a_y dt of those cells"}}));
    if (endsWith(name, ".png"))
        return file("png", "at the end of the run (--plot)", nullptr, Json());
    if (name == "vtk/cells.pvd")
        return file("xml", "replaced after every frame",
                    "a ParaView collection: per frame its time with the "
                    "cells as part 0 and the substrate as part 1",
                    Json());
    // One entry stands for the whole series of frames. With the default interval, frame 3 is
    // written at the first step end at or past 1.5 h.
    if (name == vtkFramesEntry)
        return file(
            "xml",
            "one per frame_interval (0.5 h by default): frame k at the first step end at or past k * frame_interval",
            "VTK PolyData, one point per cell that moves; point arrays as the columns", columns(vtkArrays));
    if (name == "vtk/substrate.vtp")
        return file("xml", "once, with the first frame", "VTK PolyData of the substrate cells (type 7)",
                    columns(vtkArrays));
    // An unmatched name is not an error: the caller still gets an object, with only the format
    // key.
    return {{"format", "unknown"}};
}
