// Checkpoints of a crypt run: what is saved comes back exactly (cells, slot
// and box orders, switches and model values, per-type parameters, profiles, loop state, the
// generator, the run record, the replay and the result files), and a file
// that is not a whole checkpoint of this version is refused with a reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>

#include "model/RandomEngine.h"
#include "io/Crc32.h"
#include "scenarios/crypt/CryptCheckpoint.h"
#include "model/Matrix.h"
#include "scenarios/crypt/CryptSimulation.h"
#include "tests/support/TestSupport.h"

namespace {

// A small run built by hand, on a 5 x 6 x 7 grid, with every kind of state
// set to something that is not its default.
struct HandRun {
    AgentList<Agent> list;
    Boxes<Agent*> boxes{5, 6, 7, 14.0f};
    float time = 0;
    // The run works through pointers to the members above it, so a HandRun must not be copied or
    // moved: the copy's run would still work on the old list, grid and clock.
    CryptSimulation run{&list, &boxes, &time};

    // Builds the state that the round trip must carry. Numbers differ between cells, axes and rows
    // so that a swapped or skipped field shows up, and they stay within the ranges that decoding
    // accepts. The stored version 2 file was made from these values, so changing one breaks the
    // comparison with it.
    void fill()
    {
        // Three cells in box (1, 2, 3), filed a, b, c; removing a leaves c, b.
        Agent* a = addCell(list, &boxes, 20, 30, 45, StemCell, 5.5f);
        Agent* b = addCell(list, &boxes, 21, 31, 46, Progenitor, 6.0f);
        Agent* c = addCell(list, &boxes, 22, 32, 47, DeltaProgenitor, 6.5f);
        // The box is worked out from the position handed in, so a has to leave before its z
        // changes. The box then holds slots 2, 1, an order that refiling the cells by slot number
        // would not give back.
        boxes.remove(a->position[0], a->position[1], a->position[2], a);
        a->position[2] = 80;   // now in box (1, 2, 5)
        boxes.add(a->position[0], a->position[1], a->position[2], a);
        // With an edge of 14 this cell lies in box (4, 5, 6), the last one on each axis; its y of
        // 70 is exactly the lower border of row 5.
        addCell(list, &boxes, 60, 70, 90, SubstrateCell, 5.0f);
        for (int k = 0; k < list.count; k++) {
            Agent* cell = list.agents[k];
            for (int j = 0; j < 3; j++) {
                // For k = 1 and j = 2 this gives 2.5. The values are multiples of a quarter, which
                // a float holds exactly, and no two of the twelve are equal.
                cell->velocity[j] = 0.25f * (k + 1) + j;
                cell->acceleration[j] = -1.5f * (k + 1) - j;
            }
            cell->pressure = 100.0f + k;
            cell->contacts = 3 - k;
        }
        (void)b;
        (void)c;
        list.dimensions = 3;
        list.increment = 7;

        // Each entry tells its own place: adhesion[2][3] is 23 and adhesion[3][2] is 32, so a
        // matrix restored with rows and columns exchanged would fail.
        for (int i = 0; i < cellTypeCount; i++) {
            run.parameters.diffusion[i] = 1000.0f + i;
            run.parameters.cycleTime[i] = 0.5f * i;
            for (int j = 0; j < cellTypeCount; j++)
                run.parameters.adhesion[i][j] = (float)(i * 10 + j);
        }
        // Comes before the loops because they fill the arrays prepared here, with the grid's Y of
        // 6 as the number of rows.
        clearProfiles(run.profiles, boxes.Y);
        // The length of dayCounts bounds the writes to all four arrays, so they must be equally
        // long.
        for (size_t e = 0; e < run.profiles.dayCounts.size(); e++) {
            run.profiles.dayCounts[e] = (int)e;
            run.profiles.averagedCounts[e] = (int)(2 * e);
            run.profiles.referenceMean[e] = 0.125f * (float)e;
            run.profiles.referenceDeviation[e] = 0.0625f * (float)e;
        }
        for (int r = 0; r < boxes.Y; r++) {
            run.profiles.dayTotals[r] = 10 + r;
            run.profiles.averagedTotals[r] = 20 + r;
        }
        // 123.25 and the step of 0.0625 are exact in binary, so the tests can compare them with
        // EXPECT_EQ. The time must stay below endTime, or decoding refuses the checkpoint.
        run.t = 123.25f;
        run.dt = 0.0625f;
        run.endTime = 300;
        // Lies after the resume at step 100 and between the two replay changes at steps 10 and
        // 5000, so the saved replay holds one change already passed and one still to come.
        run.step = 4567;
        // Selects the comparison mode, in which snapshot files are input and stay out of the
        // checkpoint. WritingModeSavesItsSnapshots switches it on after fill().
        run.writeSnapshots = false;
        run.clock.removalAndBrownian = 1;
        run.clock.contactForces = 2;
        run.clock.motion = 3;
        run.clock.division = 4;
        run.clock.timeStep = 5;

        // One switch is forced on and another knocked out, while NotchKnockout is left alone, so
        // the restore test sees all three settings.
        run.knockouts.set(WNTKnockout, forcedOn);
        run.knockouts.set(EphB3Knockout, knockedOut);
        // The test of disagreeing parameters searches the encoded bytes for TPwnt written as 0.85,
        // so that number has to change in both places.
        run.parameters.TDwnt = 0.15f;
        run.parameters.TPwnt = 0.85f;
        run.parameters.TPnotch = 2.0f;
        run.parameters.wntmax = 31;
        run.parameters.wntmin = 179;
        run.parameters.pressureThreshold = 999;
        // A crypt that fits the small grid (70 x 84 x 98).
        run.parameters.cryptBottom = 10;
        run.parameters.cryptMouth = 60;
        run.parameters.mouthRadius = 20;
    }
};

// The part of a checkpoint that is not in the run itself: interval, run record and replay. The
// interval appears twice with the same 12.5, and replayChanges matches the two replay entries. The
// quotes and spaces in the last argument test that the text comes back unaltered.
CryptCheckpointing plan()
{
    CryptCheckpointing checkpointing;
    checkpointing.everyHours = 12.5f;
    checkpointing.record.arguments = {"--seed", "9", "--out", "a \"quoted\" folder"};
    checkpointing.record.seed = 9;
    checkpointing.record.checkpointEvery = 12.5f;
    checkpointing.record.replayFile = "knockouts.log";
    checkpointing.record.replayChanges = 2;
    checkpointing.record.resumes = {{100, 50.5f}};
    checkpointing.replay = {{10, 1.5f, 3, 1}, {5000, 130.25f, 4, -1}};
    return checkpointing;
}

// The cells of each non-empty box, as slots, in the box's order.
std::vector<std::vector<int>> boxOrders(const Boxes<Agent*>& boxes)
{
    // An entry is added for an empty box too, so the position in the result is the box number and
    // a cell in the wrong box shows as a difference.
    std::vector<std::vector<int>> orders;
    for (size_t b = 0; b < boxes.boxCount(); b++) {
        std::vector<int> slots;
        // Slots are compared instead of pointers because two runs hold their cells at different
        // addresses. The order within the box is kept, not sorted, since it is part of what must
        // come back.
        for (int s = 0; s < boxes.counts[b]; s++)
            slots.push_back(boxes.elements[b][s]->index);
        orders.push_back(slots);
    }
    return orders;
}

// Compares without a tolerance, since a checkpoint must return the same floats. A NaN would fail
// even against itself. The slot only labels the messages.
void expectSameCell(const Agent& a, const Agent& b, int slot)
{
    EXPECT_EQ(a.index, b.index) << slot;
    EXPECT_EQ(a.radius, b.radius) << slot;
    EXPECT_EQ(a.type, b.type) << slot;
    EXPECT_EQ(a.pressure, b.pressure) << slot;
    EXPECT_EQ(a.contacts, b.contacts) << slot;
    for (int j = 0; j < 3; j++) {
        EXPECT_EQ(a.position[j], b.position[j]) << slot;
        EXPECT_EQ(a.velocity[j], b.velocity[j]) << slot;
        EXPECT_EQ(a.acceleration[j], b.acceleration[j]) << slot;
    }
}

// A valid checkpoint's bytes, from the hand-made run.
std::string validBytes()
{
    // Needs a name: a temporary would be destroyed at the end of this statement, before the files
    // are written and captured.
    InScratchFolder here;
    writeFile("profiles.dat", "2.160000e+02 1 ...\n\n\n");
    HandRun hand;
    hand.fill();
    // A fixed seed keeps the bytes the same from call to call, which the comparison with the
    // stored version 2 file needs. The state must not be 0, because decoding refuses that.
    hand.run.random = seededRandomEngine(5);
    CryptCheckpoint checkpoint;
    std::string error;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in a
    // function that returns a string.
    EXPECT_TRUE(captureCryptRun(hand.run, plan(), checkpoint, error)) << error;
    return encodeCheckpoint(checkpoint);
}

}   // namespace

// Takes one run through capture, encoding, decoding and restoring, then compares cells, box
// orders, parameters, profiles, loop state and files with the original. Much of it is checked
// twice: in the decoded checkpoint and again in the restored run.
TEST(CryptCheckpoint, SavedRunComesBackWhole)
{
    InScratchFolder here;
    writeFile("profiles.dat", "2.160000e+02 3 0.5 ...\n\n\n");
    writeFile("cells.dat", "1 2 3 0 \n");
    writeFile("snapshot_t0.dat", "the reference of a comparison run");
    HandRun original;
    original.fill();
    original.run.random = seededRandomEngine(2024);
    // Moves the generator well away from its seed, so a restore that only seeded it again would
    // not pass.
    for (int k = 0; k < 321; k++)
        drawRandom(original.run.random);
    uint32_t state = original.run.random.state;

    CryptCheckpoint saved;
    std::string error;
    ASSERT_TRUE(captureCryptRun(original.run, plan(), saved, error)) << error;
    std::string bytes = encodeCheckpoint(saved);
    CryptCheckpoint decoded;
    ASSERT_TRUE(decodeCheckpoint(bytes, decoded, error)) << error;
    // Encoding a second time also covers the fields that no line below names: one dropped or
    // altered by decoding would change the bytes.
    EXPECT_EQ(encodeCheckpoint(decoded), bytes) << "decoding loses nothing";
    EXPECT_EQ(decoded.randomState, state);
    EXPECT_EQ(decoded.step, 4567);
    // The comparison mode's snapshots are its input, not its result.
    ASSERT_EQ(decoded.files.size(), 2u);
    EXPECT_EQ(decoded.files[0].name, "profiles.dat");
    EXPECT_EQ(decoded.files[0].content, "2.160000e+02 3 0.5 ...\n\n\n");
    EXPECT_EQ(decoded.files[1].name, "cells.dat");
    EXPECT_EQ(decoded.record.arguments, plan().record.arguments);
    EXPECT_EQ(decoded.record.resumes.size(), 1u);
    ASSERT_EQ(decoded.replay.size(), 2u);
    EXPECT_EQ(decoded.replay[1].step, 5000);
    EXPECT_EQ(decoded.replay[1].knockout, 4);
    EXPECT_EQ(decoded.replay[1].value, -1);

    // Restored into a fresh run of the default parameters.
    HandRun restored;
    // Set to something other than the saved 300 before the restore, so the check further down can
    // tell whether the caller's value was overwritten.
    restored.run.endTime = 250;
    // Comes before the restore because the saved box positions only have a meaning on a grid with
    // the same box counts and edge.
    ASSERT_TRUE(checkpointFitsGrid(decoded, restored.boxes, error)) << error;
    restoreCryptRun(decoded, restored.run);
    ASSERT_EQ(restored.list.count, original.list.count);
    for (int k = 0; k < original.list.count; k++)
        expectSameCell(*restored.list.agents[k], *original.list.agents[k], k);
    EXPECT_EQ(boxOrders(restored.boxes), boxOrders(original.boxes));
    EXPECT_EQ(restored.list.increment, 7);
    EXPECT_EQ(restored.run.knockouts[WNTKnockout], forcedOn);
    EXPECT_EQ(restored.run.knockouts[EphB3Knockout], knockedOut);
    EXPECT_EQ(restored.run.knockouts[NotchKnockout], unaltered);
    const CryptParameters& p = restored.run.parameters;
    EXPECT_EQ(p.TDwnt, 0.15f);
    EXPECT_EQ(p.TPwnt, 0.85f);
    EXPECT_EQ(p.TPnotch, 2.0f);
    EXPECT_EQ(p.wntmax, 31.0f);
    EXPECT_EQ(p.wntmin, 179.0f);
    EXPECT_EQ(p.pressureThreshold, 999.0f);
    for (int i = 0; i < cellTypeCount; i++) {
        EXPECT_EQ(p.diffusion[i], original.run.parameters.diffusion[i]);
        EXPECT_EQ(p.cycleTime[i], original.run.parameters.cycleTime[i]);
        for (int j = 0; j < cellTypeCount; j++)
            EXPECT_EQ(p.adhesion[i][j], original.run.parameters.adhesion[i][j]);
    }
    EXPECT_EQ(restored.run.profiles.dayCounts, original.run.profiles.dayCounts);
    EXPECT_EQ(restored.run.profiles.dayTotals, original.run.profiles.dayTotals);
    EXPECT_EQ(restored.run.profiles.averagedCounts, original.run.profiles.averagedCounts);
    EXPECT_EQ(restored.run.profiles.averagedTotals, original.run.profiles.averagedTotals);
    EXPECT_EQ(restored.run.profiles.referenceMean, original.run.profiles.referenceMean);
    EXPECT_EQ(restored.run.profiles.referenceDeviation, original.run.profiles.referenceDeviation);
    EXPECT_EQ(restored.run.t, 123.25f);
    EXPECT_EQ(restored.run.dt, 0.0625f);
    EXPECT_EQ(restored.run.step, 4567);
    EXPECT_FALSE(restored.run.writeSnapshots);
    EXPECT_EQ(restored.run.endTime, 250.0f) << "the caller's end time stays";
    EXPECT_EQ(restored.run.clock.division, 4);
    // The saved state advanced by one step must equal the first number drawn after the restore.
    // The draw moves the restored generator on, so a comparison of its state would have to come
    // earlier.
    EXPECT_EQ((uint32_t)drawRandom(restored.run.random), advanceRandomState(state, 1))
        << "the stream goes on where it was saved";

    // The folder is put back as it was at the checkpoint.
    writeFile("profiles.dat", "later blocks that the resumed run writes again");
    // Together with the overwritten profiles.dat this gives the restore two jobs, replacing a
    // changed file and creating a missing one, while the unsaved snapshot must stay untouched.
    std::remove("cells.dat");
    ASSERT_TRUE(restoreResultFiles(decoded, "", error)) << error;
    EXPECT_EQ(readFile("profiles.dat"), "2.160000e+02 3 0.5 ...\n\n\n");
    EXPECT_EQ(readFile("cells.dat"), "1 2 3 0 \n");
    EXPECT_EQ(readFile("snapshot_t0.dat"), "the reference of a comparison run");
}

// tests/cases/crypt-checkpoint-v2.bin is validBytes() as the format of
// version 2 wrote it (its sections one after the other, unnamed): it reads
// as the same checkpoint that the named sections of today hold.
TEST(CryptCheckpoint, VersionTwoFileReadsAsTheSameCheckpoint)
{
    // Built from the source folder given at compile time, so the test finds the file whatever
    // folder it is started in.
    const std::string path = std::string(TISSUE_SOURCE_DIR) + "/tests/cases/crypt-checkpoint-v2.bin";
    CryptCheckpoint old, current;
    std::string error;
    ASSERT_TRUE(readCheckpointFile(path, old, error)) << error;
    ASSERT_TRUE(decodeCheckpoint(validBytes(), current, error)) << error;
    // Both are encoded in today's format first, since the two layouts differ and their raw bytes
    // could not be compared.
    EXPECT_EQ(encodeCheckpoint(old), encodeCheckpoint(current));
    EXPECT_EQ(old.cells.size(), 4u);
    EXPECT_EQ(old.t, 123.25f);
    EXPECT_EQ(old.parameters.TPwnt, 0.85f);
}

TEST(CryptCheckpoint, WritingModeSavesItsSnapshots)
{
    InScratchFolder here;
    writeFile("profiles.dat", "");
    writeFile("snapshot_t0.dat", "day 216");
    // There is no snapshot_t1.dat, so this also shows that collecting the files does not stop at
    // the first missing number.
    writeFile("snapshot_t2.dat", "day 264");
    HandRun hand;
    hand.fill();
    hand.run.writeSnapshots = true;
    CryptCheckpoint saved;
    std::string error;
    ASSERT_TRUE(captureCryptRun(hand.run, plan(), saved, error)) << error;
    std::vector<std::string> names;
    for (const SavedResultFile& file : saved.files)
        names.push_back(file.name);
    EXPECT_EQ(names, (std::vector<std::string>{"profiles.dat", "snapshot_t0.dat", "snapshot_t2.dat"}));
}

namespace {

// Overwrites four bytes in place, lowest byte first whatever the machine's own order: 4 becomes 04
// 00 00 00. The string must already reach to at + 4.
void putU32At(std::string& bytes, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; k++)
        bytes[at + k] = (char)((v >> (8 * k)) & 0xFF);
}

}   // namespace

// The offsets follow the header: magic in bytes 0 to 7, version at 8, payload size at 12 as eight
// bytes, checksum at 20, payload from 24. A change to that layout has to be followed here.
TEST(CryptCheckpoint, DamagedFilesAreRefused)
{
    const std::string valid = validBytes();
    CryptCheckpoint checkpoint;
    std::string error;
    ASSERT_TRUE(decodeCheckpoint(valid, checkpoint, error)) << error;

    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    std::string flipped = valid;
    // The middle of the file lies in the payload, and flipping one bit keeps the length, so only
    // the checksum can tell.
    flipped[valid.size() / 2] ^= 0x10;
    std::string otherVersion = valid;
    // One above the newest version that can be read. When the format moves on, this number and the
    // expected message must move with it.
    putU32At(otherVersion, 8, 4);
    std::string oldVersion = valid;
    putU32At(oldVersion, 8, 0);
    std::string wrongMagic = valid;
    wrongMagic[0] = 't';
    std::string longerSize = valid;
    // Rewrites only the low half of the eight-byte size; the high half is already zero for a file
    // this small. The header then promises one byte more than follows.
    putU32At(longerSize, 12, (uint32_t)(valid.size() - 24 + 1));
    const Case cases[] = {
        {"empty", "", "not a checkpoint file"},
        {"text", "step 1 time 0.1 WNTKnockout 1\n", "not a checkpoint file"},
        {"other magic", wrongMagic, "not a checkpoint file"},
        {"header cut", valid.substr(0, 15), "truncated"},
        {"payload cut", valid.substr(0, valid.size() - 1), "truncated"},
        {"half", valid.substr(0, valid.size() / 2), "truncated"},
        {"a byte more", valid + "x", "damaged (1 bytes more than its header says)"},
        {"a byte flipped", flipped, "checksum does not match"},
        {"next version", otherVersion, "format version 4; this program reads versions 1 to 3"},
        {"version 0", oldVersion, "format version 0"},
        {"size says more", longerSize, "truncated"},
    };
    for (const Case& c : cases) {
        CryptCheckpoint out;
        std::string message;
        EXPECT_FALSE(decodeCheckpoint(c.bytes, out, message)) << c.name;
        // Looks for a part of the message only, so wording around the expected reason may change.
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
    }
}

// Payloads with a correct checksum whose contents do not hold together, as
// a faulty writer would make them.
TEST(CryptCheckpoint, InconsistentContentsAreRefused)
{
    CryptCheckpoint good;
    std::string error;
    ASSERT_TRUE(decodeCheckpoint(validBytes(), good, error)) << error;

    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and work
        // only on the checkpoint they are given.
        void (*damage)(CryptCheckpoint&);
        const char* message;
    };
    // The cases rely on what fill() built. Cell 1 has x = 21, so adding 14 puts it at 35, in
    // column 2 while it is filed in column 1. The checkpoint lists occupied boxes only, so
    // boxes[0] has a slot to alter and dropping the last box leaves its cell unfiled.
    const Case cases[] = {
        {"cell moved out of its box", [](CryptCheckpoint& c) { c.cells[1].position[0] += 14.0f; },
         "is filed in a box it does not lie in"},
        {"cell outside the grid", [](CryptCheckpoint& c) { c.cells[0].position[1] = -1.0f; },
         "is filed in a box it does not lie in"},
        {"cell filed twice", [](CryptCheckpoint& c) { c.boxes[0].cellSlots.push_back(c.boxes[0].cellSlots[0]); },
         "files a cell twice"},
        {"cell not filed", [](CryptCheckpoint& c) { c.boxes.pop_back(); }, "not in the grid"},
        {"unknown slot", [](CryptCheckpoint& c) { c.boxes[0].cellSlots[0] = 99; }, "does not exist"},
        {"boxes out of order", [](CryptCheckpoint& c) { std::swap(c.boxes[0], c.boxes[1]); }, "out of order"},
        {"unknown type", [](CryptCheckpoint& c) { c.cells[2].type = 8; }, "unknown type 8"},
        {"generator state 0", [](CryptCheckpoint& c) { c.randomState = 0; }, "loop state"},
        {"negative step", [](CryptCheckpoint& c) { c.step = -3; }, "loop state"},
        {"unknown switch", [](CryptCheckpoint& c) { c.replay[0].knockout = 5; }, "knock-out changes"},
        {"knock-out value 2", [](CryptCheckpoint& c) { c.replay[0].value = 2; }, "knock-out changes"},
        {"foreign file",
         [](CryptCheckpoint& c) {
             c.files.push_back({"../etc/passwd", "x"});
         },
         "not a result file"},
        {"no grid", [](CryptCheckpoint& c) { c.gridY = 0; }, "grid is out of range"},
        // Numbers a crafted file could set to erase the cells, loop for ever,
        // run past the end or ask for memory no machine has.
        {"time step NaN", [](CryptCheckpoint& c) { c.dt = NAN; }, "its time step is nan, which no run makes"},
        {"time far before 0", [](CryptCheckpoint& c) { c.t = -1e30f; }, "its time is -1e+30"},
        {"end past the scenario", [](CryptCheckpoint& c) { c.endTime = 1e30f; }, "its end time is 1e+30"},
        {"end infinite", [](CryptCheckpoint& c) { c.endTime = INFINITY; }, "its end time is inf"},
        {"end before the time", [](CryptCheckpoint& c) { c.endTime = c.t - 1; }, "its end time is 122.25"},
        {"list increment 2^31", [](CryptCheckpoint& c) { c.increment = 2147483647; },
         "its list increment is 2.14748e+09"},
        {"interval 1e-30", [](CryptCheckpoint& c) { c.checkpointEvery = 1e-30f; }, "its checkpoint interval is 1e-30"},
        {"knock-out 100", [](CryptCheckpoint& c) { c.knockouts[0] = 100; }, "its knock-out switch is 100"},
        {"knock-out -128", [](CryptCheckpoint& c) { c.knockouts[4] = -128; }, "its knock-out switch is -128"},
        {"threshold infinite", [](CryptCheckpoint& c) { c.parameters.TPwnt = INFINITY; },
         "key 'TPwnt': not a finite number"},
        {"negative cycle time", [](CryptCheckpoint& c) { c.parameters.cycleTime[Progenitor] = -1; },
         "key 'cycle_time.progenitor': must be >= 0, not -1.0"},
        {"radius NaN", [](CryptCheckpoint& c) { c.cells[1].radius = NAN; }, "its cell 1's radius is nan"},
        {"velocity infinite", [](CryptCheckpoint& c) { c.cells[0].velocity[2] = -INFINITY; },
         "its cell 0's motion is -inf"},
        {"negative count", [](CryptCheckpoint& c) { c.profiles.dayTotals[3] = -1; }, "its profile count is -1"},
        {"seed beyond the stream", [](CryptCheckpoint& c) { c.record.seed = 1ll << 40; }, "its recorded seed"},
        {"replicates 2^31-1", [](CryptCheckpoint& c) { c.record.replicates = 2147483647; },
         "its recorded replicate count is 2.14748e+09"},
        {"resumed after itself",
         [](CryptCheckpoint& c) {
             // Step 4568 lies after the saved step 4567, and a run cannot have been resumed later
             // than the point it was saved at.
             c.record.resumes.push_back({c.step + 1, c.t});
         },
         "its recorded resume is"},
        {"two dimensions", [](CryptCheckpoint& c) { c.dimensions = 2; }, "its dimension count is 2"},
        {"clock no step moves",
         [](CryptCheckpoint& c) {
             // Both end times rise together so that they still agree, and the long day keeps the
             // day marks few. That leaves the clock as the reason: near 1e9 neighbouring floats
             // are 64 apart, so adding 0.1 h rounds back to the same time.
             c.parameters.endTime = c.endTime = 1e9f;
             c.parameters.hoursPerDay = 1e8f;
             c.t = 5e8f;
         },
         "parameter 'end_time': is so large that a step of longest_step, 0.1 h, no longer moves the clock there"},
        {"day marks without end", [](CryptCheckpoint& c) { c.parameters.hoursPerDay = 1e-20f; },
         "parameter 'hours_per_day': leaves 1e+22 day marks"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so its damage does not carry over to the next.
        // Encoding then computes a checksum that fits the damaged contents, and the refusal must
        // come from the checks on the contents.
        CryptCheckpoint damaged = good;
        c.damage(damaged);
        CryptCheckpoint out;
        std::string message;
        EXPECT_FALSE(decodeCheckpoint(encodeCheckpoint(damaged), out, message)) << c.name;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
    }
}

// The complete parameter set is saved beside the values the older format
// saved; both must tell the same.
TEST(CryptCheckpoint, ParametersThatDisagreeWithTheSavedValuesAreRefused)
{
    std::string bytes = validBytes();
    CryptCheckpoint decoded;
    std::string error;
    ASSERT_TRUE(decodeCheckpoint(bytes, decoded, error)) << error;
    EXPECT_EQ(decoded.parameters.TPwnt, 0.85f);
    EXPECT_EQ(decoded.parameters.cryptMouth, 60.0f);

    // The complete parameters are stored as text, one per line. The leading line break ties the
    // match to the start of a line, so a longer key that ends in TPwnt is not found.
    size_t at = bytes.find("\nTPwnt = 0.85 ");
    ASSERT_NE(at, std::string::npos);
    // Counting the line break as 0, offset 12 is the 5 of 0.85. The text now says 0.86 while the
    // value saved beside it is still 0.85.
    bytes[at + 12] = '6';
    // The checksum covers the payload from byte 24 on and is stored at byte 20. Without this
    // update decoding would stop at the checksum and never compare the two values.
    putU32At(bytes, 20, crc32(bytes.data() + 24, bytes.size() - 24));
    EXPECT_FALSE(decodeCheckpoint(bytes, decoded, error));
    EXPECT_EQ(error, "the file is damaged (its parameter 'TPwnt' differs from its signal and mechanics sections)");
}

TEST(CryptCheckpoint, OtherGridIsRefused)
{
    CryptCheckpoint checkpoint;
    std::string error;
    ASSERT_TRUE(decodeCheckpoint(validBytes(), checkpoint, error)) << error;
    // The last grid has the same box counts with half the edge, so the counts alone are not enough
    // to accept a grid.
    Boxes<Agent*> same(5, 6, 7, 14.0f), larger(29, 29, 29, 14.0f), finer(5, 6, 7, 7.0f);
    EXPECT_TRUE(checkpointFitsGrid(checkpoint, same, error));
    EXPECT_FALSE(checkpointFitsGrid(checkpoint, larger, error));
    EXPECT_NE(error.find("5 x 6 x 7 boxes of edge 14, not 29 x 29 x 29 of 14"), std::string::npos) << error;
    EXPECT_FALSE(checkpointFitsGrid(checkpoint, finer, error));
}

// A checkpoint is due when a multiple of the interval lies after t0 and not after tn, and tn is
// before the end. With 24 h, the step from 215.98 to 216.02 passes 216 = 9 x 24 and is due; the
// next one starts beyond it and is not. An interval of 0 turns checkpoints off.
TEST(CryptCheckpoint, DueAtTheEndOfTheStepThatCompletesAnInterval)
{
    struct Case {
        float every, t0, tn, end;
        bool due;
    } cases[] = {
        {150, 149.95f, 150.05f, 300, true}, {150, 149.9f, 150.0f, 300, true},   // ends on the multiple
        {150, 150.0f, 150.1f, 300, false},                                      // starts on it: already saved
        {150, 10.0f, 10.1f, 300, false},    {150, 299.95f, 300.0f, 300, false},   // the run ends here: nothing to continue
        {24, 215.98f, 216.02f, 300, true},  {24, 216.02f, 216.1f, 300, false},  {0.5f, 0.45f, 0.55f, 300, true},
        {0.5f, 0.55f, 0.65f, 300, false},   {0, 149.95f, 150.05f, 300, false},   // no checkpoints
        {220, 219.99f, 220.01f, 221, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isCheckpointDue(c.every, c.t0, c.tn, c.end), c.due)
            << c.every << " " << c.t0 << " -> " << c.tn << " of " << c.end;
}
