#pragma once
// The Delta-Notch model's constants as parameter keys (io/ParameterFile.h),
// for a run that drives the model.
#include "intracellular/DeltaNotchModel.h"
#include "io/ParameterFile.h"

ParameterList listParameters(DeltaNotchParameters& parameters);
