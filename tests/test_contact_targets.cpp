// The contact pass's vector lanes under every vector target this processor
// runs (Highway's SSE4, AVX2, AVX-512 and the portable 128-bit emulation, as
// far as compiled in and supported), each compared bit for bit with the
// pass that takes one cell at a time: on a mixed tissue with odd contacts,
// and through a full crypt run, whose result files must not change.
#include <gtest/gtest.h>

#include <hwy/targets.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kinetics/ContactLanes.h"
#include "kinetics/Forces.h"
#include "kinetics/Threads.h"
#include "scenarios/crypt/CryptSimulation.h"
#include "tests/support/TestSupport.h"

namespace {

uint32_t bitsOf(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Every float of every cell (position, acceleration, pressure) as bits,
// and the substrate contacts.
std::vector<uint32_t> cellBits(const AgentList<Agent>& list)
{
    std::vector<uint32_t> out;
    for (int i = 0; i < list.count; i++) {
        const Agent* c = list.agents[i];
        for (float v : {c->position[0], c->position[1], c->position[2], c->acceleration[0], c->acceleration[1],
                        c->acceleration[2], c->pressure})
            out.push_back(std::isnan(v) ? 0x7FC00000u : bitsOf(v));
        out.push_back((uint32_t)c->contacts);
    }
    return out;
}

// A jittered lattice of every type and mixed radii, with the odd contacts:
// grazes, exact touches, one centre shared, a negative radius (a
// non-number repulsion, reported), cells far larger than the others, and
// accelerations already summed (the 2-D scenarios add the Brownian force
// first).
void fillOddTissue(AgentList<Agent>& list, Boxes<Agent*>& boxes, int dimensions, uint64_t seed)
{
    std::mt19937_64 generator(seed);
    std::uniform_real_distribution<float> jitter(-2.0f, 2.0f), radius(2.5f, 7.0f), push(-50.0f, 50.0f);
    const float origin = 2.0f * boxes.boxLength;
    const int side = 12;
    for (int i = 0; i < side * side * side; i++) {
        float p[3] = {origin + 7.5f * (i % side), origin + 7.5f * ((i / side) % side),
                      origin + 7.5f * (float)(i / (side * side))};
        for (float& c : p)
            c += jitter(generator);
        if (dimensions == 2)
            p[2] = origin;
        Agent* cell = addCell(list, &boxes, p[0], p[1], p[2], (int)(generator() % cellTypeCount), radius(generator));
        for (float& a : cell->acceleration)
            a = push(generator);
    }
    const float y = origin - 12.0f;
    Agent* a = addCell(list, &boxes, origin - 10.0f, y, origin, StemCell, 4.0f);
    addCell(list, &boxes, a->position[0] + 8.0f, y, origin, Progenitor, 4.0f);                 // exactly touching
    addCell(list, &boxes, a->position[0] + 8.0f - 1e-6f, y + 13.0f, origin, StemCell, 7.0f);   // a graze
    addCell(list, &boxes, origin + 30.0f, y, origin, StemCell, 5.0f);
    addCell(list, &boxes, origin + 30.0f, y, origin, SubstrateCell, 5.0f);   // one centre
    addCell(list, &boxes, origin + 50.0f, y, origin, DeltaCellA, -3.0f);     // negative radius
    addCell(list, &boxes, origin + 52.0f, y, origin, StemCell, 6.5f);
    list.dimensions = dimensions;
}

// The five-line reports of non-number repulsions, sorted.
std::vector<std::string> reportBlocks(const std::string& text)
{
    std::vector<std::string> blocks;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = at;
        for (int line = 0; line < 5 && end != std::string::npos; line++)
            end = text.find('\n', end == at && line == 0 ? at : end + 1);
        end = end == std::string::npos ? text.size() : end + 1;
        blocks.push_back(text.substr(at, end - at));
        at = end;
    }
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

struct UnevenAdhesion {
    UnevenAdhesion()
    {
        for (int a = 0; a < cellTypeCount; a++) {
            for (int b = 0; b < cellTypeCount; b++)
                values[a][b] = (a == b ? 40.0f : 0.5f * a) + 0.125f * b;
            rows[a] = values[a];
        }
    }
    float values[cellTypeCount][cellTypeCount];
    float* rows[cellTypeCount];
};

// Runs `body` once under each vector target, named; then lets Highway
// choose again.
template <class Body>
void underEveryTarget(Body&& body)
{
    const std::vector<int64_t> targets = contactLaneTargets();
    ASSERT_FALSE(targets.empty());
    for (int64_t target : targets) {
        hwy::SetSupportedTargetsForTest(target);
        ASSERT_STREQ(contactLaneTargetName(), hwy::TargetName(target));
        body(std::string(hwy::TargetName(target)));
    }
    hwy::SetSupportedTargetsForTest(0);
}

}   // namespace

TEST(ContactLanes, EveryTargetGivesTheOneByOneFloats)
{
    // One thread: the reports of several threads would interleave their
    // lines.
    const int threads = workerThreads();
    setWorkerThreads(1);
    int compared = 0;
    underEveryTarget([&](const std::string& target) {
        for (int dimensions : {3, 2, 1}) {
            AgentList<Agent> lanes, plain;
            Boxes<Agent*> lanesBoxes(20, 20, 20, 14.0f), plainBoxes(20, 20, 20, 14.0f);
            fillOddTissue(lanes, lanesBoxes, dimensions, 3);
            fillOddTissue(plain, plainBoxes, dimensions, 3);
            UnevenAdhesion adhesion;
            testing::internal::CaptureStderr();
            addCellCellInteractionForces(&lanes, 3, &lanesBoxes, adhesion.rows, ElasticMaterials());
            const std::string lanesReport = testing::internal::GetCapturedStderr();
            testing::internal::CaptureStderr();
            addCellCellInteractionForcesOneByOne(&plain, &plainBoxes, adhesion.rows, ElasticMaterials());
            const std::string plainReport = testing::internal::GetCapturedStderr();
            const std::string where = target + ", " + std::to_string(dimensions) + "-D";
            // The same reports; the lanes report the contacts of a group of
            // cells side by side.
            EXPECT_EQ(reportBlocks(lanesReport), reportBlocks(plainReport)) << where;
            EXPECT_NE(plainReport.find("Frep="), std::string::npos) << where << ": the negative radius is reported";
            const std::vector<uint32_t> a = cellBits(lanes), b = cellBits(plain);
            ASSERT_EQ(a.size(), b.size());
            int differing = 0;
            for (size_t k = 0; k < a.size(); k++)
                differing += a[k] != b[k];
            EXPECT_EQ(differing, 0) << where;
            int pressed = 0;
            for (int i = 0; i < plain.count; i++)
                pressed += plain.agents[i]->pressure > 0.0f;
            EXPECT_GT(pressed, plain.count / 3) << where << ": the tissue must be packed";
            compared++;
        }
    });
    EXPECT_GE(compared, 3);
    setWorkerThreads(threads);
}

// A full crypt (300 hours) writes the same bytes under every target.
TEST(ContactLanes, FullCryptWritesTheSameFilesUnderEveryTarget)
{
    ScratchDir scratch;
    std::map<std::string, std::string> first;
    std::string firstTarget;
    underEveryTarget([&](const std::string& target) {
        CryptSimulation crypt;
        crypt.folder = scratch.file(target);
        ASSERT_EQ(std::system(("mkdir -p " + crypt.folder).c_str()), 0);
        std::string error;
        ASSERT_TRUE(setUpSimulation(crypt, error)) << error;
        const StepResult result = runToEnd(crypt);
        ASSERT_EQ(result.status, StepStatus::finished) << target << ": " << result.message;
        const std::map<std::string, std::string> files = folderContents(crypt.folder);
        EXPECT_GE(files.size(), 7u) << target;
        if (firstTarget.empty()) {
            first = files;
            firstTarget = target;
            return;
        }
        EXPECT_TRUE(files == first) << target << " wrote other files than " << firstTarget;
    });
}
