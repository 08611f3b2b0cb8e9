// Writes docs/parameters.md to standard output (scripts/update-parameter-page).
#include <cstdio>

#include "scenarios/ParameterPage.h"

int main()
{
    std::fputs(parameterPage().c_str(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
