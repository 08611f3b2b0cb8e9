/*
 * Builds one Markdown string by joining fixed prose with a table per parameter set, each made by
 * passing a default-constructed set through listParameters and then describeParameters. A key
 * added to one of those lists therefore reaches the page with no edit here, while a further set
 * needs its own object, heading and call. The prose is plain text: limits it quotes, such as the
 * 1000 day marks, do not follow the code that applies them.
 */
#include "scenarios/ParameterPage.h"

#include "scenarios/DeltaNotchParameters.h"
#include "scenarios/crypt/CryptParameters.h"
#include "scenarios/cylinder/CylinderParameters.h"
#include "scenarios/monolayer/MonolayerParameters.h"

std::string parameterPage()
{
    // Nothing assigns to these four objects, so the lists see the defaults. They are named locals
    // because list entries point at their fields, which must still exist while describeParameters
    // runs.
    CryptParameters crypt;
    MonolayerParameters monolayer;
    CylinderParameters cylinder;
    DeltaNotchParameters deltaNotch;
    // Neighbouring literals merge before any + is applied, so each + has a describeParameters
    // result on one side; two bare literals cannot be added. The newline that opens each later
    // section leaves a blank line between the table above and the next heading.
    return "# Parameters\n"
           "\n"
           "Every model constant of the three scenarios, with its default. A TOML file\n"
           "given with `--params FILE` may set any of them; `--set KEY=VALUE` sets one\n"
           "after the file, and the options (`--hours`, `--tpwnt`, ...) come last.\n"
           "`tissue-run SCENARIO --print-params` writes the complete set as such a file,\n"
           "and every run leaves the set it used as `params.toml` beside its results:\n"
           "`--params DIR/params.toml` repeats the run. Keys with a dot lie in tables:\n"
           "`cycle_time.stem` is `stem` in the `[cycle_time]` table, and\n"
           "`adhesion.stem.substrate` is `substrate` in `[adhesion.stem]`, what a stem\n"
           "cell feels towards a substrate cell. Lengths are in the grid's unit, times\n"
           "in hours. A value outside its range, an unknown key (with the nearest known\n"
           "one), a key set twice (also as `\"cycle_time.stem\" = 18` beside a\n"
           "`[cycle_time]` table that sets `stem`) or a set that does not fit together (a\n"
           "grid too small for the geometry, more than 1000 day marks, an end time at\n"
           "which a step no longer moves the clock) is refused with the file, line,\n"
           "column and key, and nothing is run. A whole number may be written `29` or\n"
           "`29.0`, in a file as with `--set`.\n"
           "\n"
           "This page is made from the tables the parameter files are read with\n"
           "(`scripts/update-parameter-page`); a test fails when it is out of date.\n"
           "\n"
           "## Crypt (`tissue-run crypt`, `tissue-gui`)\n"
           "\n" +
           describeParameters(listParameters(crypt)) +
           "\n"
           "## Caspase-8 monolayer (`tissue-run monolayer`, `tissue-gui monolayer`)\n"
           "\n" +
           describeParameters(listParameters(monolayer)) +
           "\n"
           "## Cylinder (`tissue-run cylinder`, `tissue-gui cylinder`)\n"
           "\n" +
           describeParameters(listParameters(cylinder)) +
           "\n"
           "## Delta–Notch model\n"
           "\n"
           "The constants of the lateral-inhibition model (`intracellular/DeltaNotchModel.h`). No scenario\n"
           "runs it yet: these are the keys a run that drives it reads, in its parameters' table\n"
           "`[delta_notch]`.\n"
           "\n" +
           describeParameters(listParameters(deltaNotch));
}
