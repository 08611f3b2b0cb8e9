#include "tools/tissue-run/Commands.h"

int runCryptCommand(int, char**)
{
    return commandLineError("", "this scenario is not part of this build yet");
}
