#include "tools/tissue-run/Commands.h"

int runMonolayerCommand(int, char**)
{
    return commandLineError("", "this scenario is not part of this build yet");
}
