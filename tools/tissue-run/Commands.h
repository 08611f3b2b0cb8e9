#pragma once
#include <string>
// The commands of tissue-run. Each parses its own options from argv[2..]
// and returns the process exit status: 0 success, 1 a failure while
// running, 2 a bad command line. The monolayer and cylinder commands are
// tissue-gui's too (tools/common/ScenarioCommand.h).

int runCryptCommand(int argc, char** argv);
int runPlotCommand(int argc, char** argv);

// Draws "profiles_avg.dat" of the working directory into "profiles_avg.png";
// false after a message on standard error when that fails.
bool plotAveragedProfile();
// The first day mark at which the crypt writes "profiles_avg.dat", hours.
float firstAveragedProfileTime();

// Prints "tissue-run: <message>" and the command's usage to standard error;
// returns 2.
int commandLineError(const char* usage, const std::string& message);
