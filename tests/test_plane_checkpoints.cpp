// Checkpoints of the monolayer and the cylinder: what is saved comes back
// exactly, and a checkpoint whose contents no run could make (under a
// checksum that holds, as a faulty writer would make it) is refused with
// the field to blame.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <string>

#include "scenarios/cylinder/CylinderCheckpoint.h"
#include "scenarios/monolayer/MonolayerCheckpoint.h"
#include "tests/support/TestSupport.h"

namespace {

// A run `hours` into its way, past its first line or block, so that every
// section holds something.
template <class Simulation, class Checkpoint>
Checkpoint savedRun(float hours, void (*capture)(const Simulation&, Checkpoint&))
{
    // Declared before the simulation, so it is destroyed after it: locals go in reverse order, and
    // the run never outlives the folder it was made in.
    InScratchFolder here;
    Simulation run;
    run.verbose = false;
    if constexpr (std::is_same_v<Simulation, MonolayerSimulation>)
        run.printStates = false;
    run.checkpointEvery = 0.5f;
    run.runRecord = "{\"scenario\": \"test\"}";
    std::string error;
    // EXPECT, not ASSERT, here and in the loop: a fatal googletest assertion returns without a
    // value, which does not compile in a function that returns a checkpoint.
    EXPECT_TRUE(setUpSimulation(run, error)) << error;
    // The run has to be still going when it is captured. A step that reports any other status,
    // such as an end before the asked time, fails the test instead of giving a checkpoint of a
    // finished run.
    while (run.t < hours)
        EXPECT_EQ(stepSimulation(run).status, StepStatus::running);
    Checkpoint checkpoint;
    capture(run, checkpoint);
    return checkpoint;
}

// Only the simulation type is named; the checkpoint type is deduced from the capture function's
// signature, so a mismatched pair does not compile.
MonolayerCheckpoint savedMonolayer() { return savedRun<MonolayerSimulation>(1.2f, captureMonolayerRun); }
CylinderCheckpoint savedCylinder() { return savedRun<CylinderSimulation>(10.5f, captureCylinderRun); }

// Encodes the altered checkpoint afresh, so the checksum agrees with the altered contents and
// decoding gets as far as the checks on the fields. An accepted checkpoint gives an empty string,
// in which no expected message can be found, so damage that slips through fails the caller's test.
template <class Checkpoint>
std::string refusal(const Checkpoint& checkpoint)
{
    Checkpoint out;
    std::string error;
    return decodeCheckpoint(encodeCheckpoint(checkpoint), out, error) ? "" : error;
}

}   // namespace

TEST(PlaneCheckpoints, SavedRunsComeBackWhole)
{
    const MonolayerCheckpoint monolayer = savedMonolayer();
    // Without this, a run that had saved no states would let the comparison of states below pass
    // with nothing compared.
    ASSERT_FALSE(monolayer.states.empty());
    MonolayerCheckpoint m;
    std::string error;
    const std::string bytes = encodeCheckpoint(monolayer);
    ASSERT_TRUE(decodeCheckpoint(bytes, m, error)) << error;
    // Encoding the decoded copy covers each field that is written, also those not named below. It
    // cannot show a field the encoder leaves out, since that is absent from both strings; the
    // comparisons with the captured checkpoint are there for that.
    EXPECT_EQ(encodeCheckpoint(m), bytes) << "decoding loses nothing";
    EXPECT_EQ(m.block, monolayer.block);
    EXPECT_EQ(m.h, monolayer.h);
    EXPECT_EQ(m.states, monolayer.states);
    // Compared with the literal that savedRun sets, not with the captured checkpoint, so a record
    // lost already at capture shows up too.
    EXPECT_EQ(m.record, "{\"scenario\": \"test\"}");

    const CylinderCheckpoint cylinder = savedCylinder();
    ASSERT_FALSE(cylinder.heights.empty());
    CylinderCheckpoint c;
    const std::string cylinderBytes = encodeCheckpoint(cylinder);
    ASSERT_TRUE(decodeCheckpoint(cylinderBytes, c, error)) << error;
    EXPECT_EQ(encodeCheckpoint(c), cylinderBytes) << "decoding loses nothing";
    EXPECT_EQ(c.profile.height, cylinder.profile.height);
    // Only the number of cells is compared here; their contents are covered by the byte comparison
    // above.
    EXPECT_EQ(c.cells.size(), cylinder.cells.size());
}

TEST(PlaneCheckpoints, ContentsNoRunMakesAreRefused)
{
    // One run serves the whole table, since simulating is the slow part; the cases work on copies.
    const MonolayerCheckpoint monolayer = savedMonolayer();
    const struct {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and each
        // case is complete in its own entry.
        void (*damage)(MonolayerCheckpoint&);
        const char* message;
    } monolayerCases[] = {
        {"a state block too short for the cells", [](MonolayerCheckpoint& c) { c.block.resize(100); },
         "its state block length is 100"},
        {"a state value not a number", [](MonolayerCheckpoint& c) { c.block[5] = std::nan(""); },
         "its state value is nan"},
        {"a Runge-Kutta step of 0", [](MonolayerCheckpoint& c) { c.h = 0; }, "its Runge-Kutta step size is 0"},
        {"a time past the end", [](MonolayerCheckpoint& c) { c.t = c.endTime + 1; }, "its end time is"},
        {"a step longer than any", [](MonolayerCheckpoint& c) { c.dt = 5; }, "its time step is 5"},
        {"a cell out of the plane's dimensions", [](MonolayerCheckpoint& c) { c.dimensions = 3; },
         "its dimension count is 3"},
        {"a grid other than its parameters'", [](MonolayerCheckpoint& c) { c.parameters.gridX = 30; },
         "its grid is not the grid of its parameters"},
        {"a parameter out of range", [](MonolayerCheckpoint& c) { c.parameters.boxLength = -1; },
         "key 'grid.box_length': must be > 0"},
        {"a record that is not JSON", [](MonolayerCheckpoint& c) { c.record = "{"; },
         "its run record is not a JSON object"},
        {"a generator state of 0", [](MonolayerCheckpoint& c) { c.randomState = 0; }, "its generator state is 0"},
    };
    for (const auto& c : monolayerCases) {
        // A fresh copy for each case keeps the damages from adding up: with two faults in one
        // checkpoint, the message could name the wrong one.
        MonolayerCheckpoint damaged = monolayer;
        c.damage(damaged);
        std::string message = refusal(damaged);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // message begins with the phrase.
        EXPECT_EQ(message.rfind("the file is damaged (", 0), 0u) << c.name << ": " << message;
    }

    const CylinderCheckpoint cylinder = savedCylinder();
    const struct {
        const char* name;
        // Each case changes one field of an otherwise genuine run, so the refusal can come only
        // from that field. Removing one height bin, for example, leaves the profile one short of
        // the 10000 named in the message.
        void (*damage)(CylinderCheckpoint&);
        const char* message;
    } cylinderCases[] = {
        {"a profile value not a number", [](CylinderCheckpoint& c) { c.profile.shiftX[3] = std::nanf(""); },
         "its profile value is nan"},
        {"a profile of other bins", [](CylinderCheckpoint& c) { c.profile.height.pop_back(); },
         "its profile is not of 10000 bins"},
        {"a cell's radius of 0", [](CylinderCheckpoint& c) { c.cells[2].radius = 0; }, "cell 2's radius is 0"},
        {"a step of 0", [](CylinderCheckpoint& c) { c.dt = 0; }, "its time step is 0"},
        {"an interval below the shortest", [](CylinderCheckpoint& c) { c.checkpointEvery = 1e-5f; },
         "its checkpoint interval is 1e-05"},
    };
    for (const auto& c : cylinderCases) {
        CylinderCheckpoint damaged = cylinder;
        c.damage(damaged);
        std::string message = refusal(damaged);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
    }
}
