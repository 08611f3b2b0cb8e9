#pragma once
// What the tests of tissue-gui's runs look at in a run's folder: the frames
// it saved and the result files beside them.
#include <map>
#include <string>
#include <vector>

// tissue-gui with no display: no DISPLAY, and Qt left to its default.
std::string withoutDisplay();

// The frames in `folder` (test*.png), in name order.
std::vector<std::string> framesIn(const std::string& folder);
// test001.png ... the `count`th frame's name.
std::vector<std::string> frameNames(int count);

// The result files of a run: every file but the pictures, the movie, the
// knock-out log and tissue-run's record of its command line.
std::map<std::string, std::string> resultFiles(const std::string& folder);
// The same result files, byte for byte, named without their contents.
void expectSameResults(const std::string& actual, const std::string& expected);
