// Asks the console prompts in turn, for the prompt tests: each argument
// "int:NAME:VALUE" or "float:NAME:VALUE" is one prompt with that current
// value; the value after the prompt goes to standard output as
// "NAME=VALUE\n" (floats with all their digits).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "intracellular/ConsolePrompts.h"

int main(int argc, char** argv)
{
    for (int k = 1; k < argc; k++) {
        std::string argument = argv[k];
        size_t first = argument.find(':'), second = argument.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            std::fprintf(stderr, "prompt_reader: bad argument '%s'\n", argv[k]);
            return 2;
        }
        std::string kind = argument.substr(0, first), name = argument.substr(first + 1, second - first - 1);
        const char* initial = argument.c_str() + second + 1;
        if (kind == "int") {
            int value = std::atoi(initial);
            readIntParameter(name.c_str(), value);
            std::printf("%s=%i\n", name.c_str(), value);
        } else {
            float value = std::strtof(initial, nullptr);
            readFloatParameter(name.c_str(), value);
            std::printf("%s=%.9g\n", name.c_str(), value);
        }
    }
    return 0;
}
