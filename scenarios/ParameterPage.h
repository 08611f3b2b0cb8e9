#pragma once
// docs/parameters.md: every parameter of the three scenarios, made from the
// lists the parameter files are read with, so the page and the code cannot
// drift (a test compares the page with this; scripts/update-parameter-page
// writes it again).
#include <string>

std::string parameterPage();
