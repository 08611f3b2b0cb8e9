#pragma once
// Small helpers shared by the tests: building populations by hand, a
// scratch folder, running the real programs, and predicting the draws.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/Agent.h"
#include "model/Boxes.h"

// A new cell at (x, y, z), filed in the grid (when given) and appended.
Agent* addCell(AgentList<Agent>& list, Boxes<Agent*>* boxes, float x, float y, float z, int type = StemCell,
               float radius = 5.0f);

// The random engine's sequence from `seed` (minimal standard LCG, seed 0
// behaves as 1), written out on its own so tests can predict every draw.
struct QrandModel {
    explicit QrandModel(uint32_t seed = 1) : x(seed % 2147483647u == 0 ? 1 : seed % 2147483647u) {}
    int next()
    {
        x = (uint32_t)((uint64_t)x * 48271u % 2147483647u);
        return (int)x;
    }
    uint32_t x;
};

// A fresh empty folder under the system's temporary folder, removed with
// its contents at destruction.
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Makes `path` the working directory for the life of the object (the
// programs' scenarios write their result files there).
struct InFolder {
    explicit InFolder(const std::string& path);
    ~InFolder();
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    std::string previous;
};

// A scratch folder that is the working directory while it lives.
struct InScratchFolder {
    ScratchDir folder;
    InFolder here{folder.path};
};

struct ProgramResult {
    int exitCode = -1;   // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs `command` through the shell in `directory`, capturing both streams.
ProgramResult runProgram(const std::string& command, const std::string& directory = ".");

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

// Path of a built program, e.g. binary("tissue-run"), and of a helper
// program of the tests, e.g. testHelper("prompt_reader").
std::string binary(const std::string& name);
std::string testHelper(const std::string& name);

// The default crypt run (tissue-run crypt --out FOLDER), made once per
// ctest run by its fixture (tests/CMakeLists.txt) for the tests that
// compare with it: its folder and its standard output. Fails the calling
// test when the run is missing or did not finish (the test was run outside
// ctest: `ctest -R NAME` makes the run first).
struct DefaultRun {
    std::string folder;
    std::string out;
};
DefaultRun defaultCryptRun();

// How long a view test waits for its window to show or to redraw, in
// milliseconds: on a loaded machine software GL can take seconds (Qt's
// own default is five).
constexpr int windowWaitMs = 30000;

// The start of a shell command that runs the rest on a virtual display of
// its own, 1024 x 1024 pixels, e.g. onVirtualDisplay() + "sh drive.sh".
std::string onVirtualDisplay();

// The names in a folder, sorted, without the lock file every run leaves in
// its output folder (io/FolderLock.h): it holds the last run's process id,
// which no two runs share.
std::vector<std::string> folderEntries(const std::string& path);
// Every file of a folder with its content, by name.
std::map<std::string, std::string> folderContents(const std::string& path);
// The run.json at `path`, parsed; an empty object when it is missing or not JSON
// (the test then fails on what it looks for).
nlohmann::json readRunJson(const std::string& path);

// The lines of a text, without their line feeds.
std::vector<std::string> splitLines(const std::string& text);
