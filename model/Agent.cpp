/*
 * Holds process-wide signal switches and model parameters, and puts them back to their starting
 * values.
 */
#include "model/Agent.h"

std::atomic<int8_t> Agent::WNTKnockout{unaltered};
std::atomic<int8_t> Agent::NotchKnockout{unaltered};
std::atomic<int8_t> Agent::EphB2Knockout{unaltered};
std::atomic<int8_t> Agent::EphB3Knockout{unaltered};
std::atomic<int8_t> Agent::EphrinB12Knockout{unaltered};
float Agent::TDwnt = 0.2f;
float Agent::TPwnt = 0.8f;
float Agent::TPnotch = 1.0f;
float Agent::wntmax = 0.0f;
float Agent::wntmin = 0.0f;

// Repeats the initialisers above, so a changed default must be changed in both places. Switches
// are stored one by one: a concurrent reader can see a partial reset.
void resetModelParameters()
{
    Agent::WNTKnockout = unaltered;
    Agent::NotchKnockout = unaltered;
    Agent::EphB2Knockout = unaltered;
    Agent::EphB3Knockout = unaltered;
    Agent::EphrinB12Knockout = unaltered;
    Agent::TDwnt = 0.2f;
    Agent::TPwnt = 0.8f;
    Agent::TPnotch = 1.0f;
    Agent::wntmax = 0.0f;
    Agent::wntmin = 0.0f;
    AgentList<Agent>::pressureThreshold = 300.0f;
}
