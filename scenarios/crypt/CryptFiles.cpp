#include "scenarios/crypt/CryptFiles.h"

#include <algorithm>
#include <cmath>

#include "io/CheckpointFile.h"
#include "io/RunFiles.h"
#include "scenarios/crypt/CryptProfiles.h"

std::vector<std::string> planCryptFiles(const CryptParameters& p, double hours, bool writeSnapshots,
                                        float checkpointEvery, bool vtk, bool plot)
{
    std::vector<std::string> names = {"profiles.dat"};
    // The day marks: the steps that cross a multiple of a day from the
    // marks' start on, up to the end. No step ends at 0, so the first
    // multiple a step can cross is one day. checkParameters keeps the marks
    // few; the count bounds the loop also where adding a day no longer moves
    // the sum.
    bool anyMark = false;
    double mark = std::max(1.0f, std::ceil(p.dayMarksStart / p.hoursPerDay)) * p.hoursPerDay;
    for (int k = 0; mark <= hours && k < mostDayMarks; k++, mark += p.hoursPerDay) {
        anyMark = true;
        if (writeSnapshots)
            names.push_back(snapshotFileName(snapshotIndex(p, (float)mark)));
    }
    if (anyMark) {
        names.push_back("cells.dat");
        names.push_back("profiles_avg.dat");
    }
    // Not at the run's last step: only an interval that ends before it.
    if (checkpointEvery > 0 && checkpointEvery < hours)
        names.push_back(checkpointFileName);
    if (vtk)
        for (const std::string& name : plannedVtkFiles(true))
            names.push_back(name);
    if (plot)
        names.push_back("profiles_avg.png");
    return names;
}
