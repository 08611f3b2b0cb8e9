#include "model/Snapshot.h"

void takeSnapshot(AgentList<Agent>& list, const Boxes<Agent*>* boxes, const float* time, Snapshot& out)
{
    std::lock_guard guard(list.mutex);
    out.cells.resize(list.count);
    for (int i = 0; i < list.count; i++) {
        const Agent* a = list.agents[i];
        CellView& c = out.cells[i];
        c.position[0] = a->position[0];
        c.position[1] = a->position[1];
        c.position[2] = a->position[2];
        c.radius = a->radius;
        c.pressure = a->pressure;
        c.contacts = a->contacts;
        c.type = a->type;
    }
    out.stateCount = list.state ? list.stateCount : 0;
    if (out.stateCount > 0)
        out.state.assign(list.state, list.state + (size_t)list.count * out.stateCount);
    else
        out.state.clear();
    if (boxes && boxes->values && boxes->valuesPerBox > 0) {
        out.values.resize(boxes->boxCount());
        for (size_t b = 0; b < boxes->boxCount(); b++)
            out.values[b] = boxes->values[b];  // one value per box, whatever valuesPerBox says
    } else {
        out.values.clear();
    }
    out.time = time ? readTime(time) : 0.0f;
    out.wntmin = Agent::wntmin;
    out.wntmax = Agent::wntmax;
    out.pressureThreshold = AgentList<Agent>::pressureThreshold;
}
