// One thread appends, erases and moves cells (and regrows the state array)
// step by step, as a scenario does, while another takes frames as a view
// does. Built with ThreadSanitizer: any unguarded read is a reported race,
// and a read of freed storage shows up as garbage in the checks below.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "model/Agent.h"
#include "model/Boxes.h"
#include "model/Snapshot.h"

TEST(Snapshot, FramesStaySoundWhileTheSimulationChangesThePopulation)
{
    AgentList<Agent> list;
    Boxes<Agent*> boxes(10, 10, 10, 14.0f);
    std::vector<double> state;
    float time = 0.0f;
    std::atomic<bool> done{false};

    std::thread simulation([&] {
        std::mt19937 random(3);
        for (int step = 0; step < 3000; step++) {
            std::lock_guard guard(list.mutex);
            for (int k = 0; k < 5; k++) {
                Agent* cell = new Agent();
                cell->position[0] = 10 + random() % 120;
                cell->position[1] = 10 + random() % 120;
                cell->position[2] = 10 + random() % 120;
                cell->radius = 5.0f;
                cell->type = (int8_t)(random() % 8);
                boxes.add(cell->position[0], cell->position[1], cell->position[2], cell);
                list.append(cell);
            }
            // The state array is reallocated as the list grows.
            state.resize((size_t)list.capacity * 2, 1.0);
            list.state = state.data();
            list.stateCount = 2;
            list.stateRows = list.capacity;
            for (int k = 0; k < 3 && list.count > 0; k++) {
                int slot = (int)(random() % list.count);
                Agent* cell = list.agents[slot];
                boxes.remove(cell->position[0], cell->position[1], cell->position[2], cell);
                list.erase(slot);
            }
            for (int i = 0; i < list.count; i++) {
                Agent* cell = list.agents[i];
                boxes.remove(cell->position[0], cell->position[1], cell->position[2], cell);
                cell->position[0] = 10 + (float)(random() % 1200) / 10.0f;
                boxes.add(cell->position[0], cell->position[1], cell->position[2], cell);
            }
            publishTime(&time, step * 0.1f);
        }
        done = true;
    });

    Snapshot frame;
    int frames = 0;
    float lastTime = 0.0f;
    while (!done || frames == 0) {
        takeSnapshot(list, &boxes, &time, ViewedModel(), frame);
        frames++;
        ASSERT_GE(frame.time, lastTime);
        lastTime = frame.time;
        ASSERT_EQ(frame.state.size(), frame.cells.size() * (size_t)frame.stateCount);
        for (const CellView& c : frame.cells) {
            ASSERT_EQ(c.radius, 5.0f);
            ASSERT_GE(c.type, 0);
            ASSERT_LT(c.type, 8);
            ASSERT_GE(c.position[0], 10.0f);
            ASSERT_LT(c.position[0], 130.0f);
        }
        for (double v : frame.state)
            ASSERT_EQ(v, 1.0);
    }
    simulation.join();
    EXPECT_GT(frames, 0);
    // The last frame of the loop may come before the writer's last step; the
    // one taken after the writer has ended sees the final population.
    takeSnapshot(list, &boxes, &time, ViewedModel(), frame);
    EXPECT_EQ(frame.cells.size(), (size_t)list.count);
    EXPECT_EQ(frame.time, readTime(&time));
}
