"""A run's summary numbers: the `summary` property gives what run.json
records at the run's end, what the program records for the same run, and
what the cells say."""
import json

import numpy as np
import pytest

import tissue
from conftest import run_program


@pytest.mark.parametrize("scenario, hours", [(tissue.Monolayer, 3), (tissue.Cylinder, 25)],
                         ids=["monolayer", "cylinder"])
@pytest.mark.parametrize("written", ["folder", "write_results"])
def test_the_summary_is_the_records_and_the_programs(tmp_path, scenario, hours, written):
    name = scenario.__name__.lower()
    run_program(name, "--hours", hours, "--quiet", "--out", tmp_path / "program")
    recorded = json.loads((tmp_path / "program" / "run.json").read_text())["summary"]
    folder = tmp_path / "module"
    with scenario({"end_time": hours}, folder=folder if written == "folder" else None) as sim:
        sim.run()
        summary = sim.summary
        cells = sim.cells()
        if written == "write_results":
            sim.write_results(folder)
    assert list(summary) == list(recorded)
    assert summary == recorded
    assert json.loads((folder / "run.json").read_text())["summary"] == recorded
    if scenario is tissue.Cylinder:
        assert summary["cells"] == np.count_nonzero(cells["type"] != 7)
        return
    # The means over the cells, summed in their order as the run sums them.
    assert summary["cells"] == len(cells)
    means = [name for name in summary if name.startswith("mean.")]
    assert len(means) == 18
    for k, mean in enumerate(means):
        assert summary[mean] == sum(cells["state"][:, k].tolist()) / len(cells), mean


def test_the_summary_is_read_between_steps():
    with tissue.Cylinder({"end_time": 25}) as sim:
        # No block written yet: no height, but the cells are there.
        before = sim.summary
        assert before["cells"] > 0
        assert all(np.isnan(before["height.channel%d" % k]) for k in range(1, 6))
        sim.run(until=12)
        assert not np.isnan(sim.summary["height.channel1"])
    with tissue.Crypt({"end_time": 1}) as crypt:
        crypt.run()
        assert crypt.summary == {"fit": crypt.fit}
