"""What the module shows of a run is what the run writes: the cells of
cells() are those of cells.dat, the profiles those of the day-mark files,
the fit value the one the comparison mode prints."""
import pathlib
import shutil

import numpy as np
import pytest

import tissue
from conftest import folder_files, run_program


@pytest.fixture(scope="module")
def at_first_day_mark(tmp_path_factory):
    """A crypt stopped at the end of the step that made the first day mark."""
    sim = tissue.Crypt({"end_time": 230}, folder=tmp_path_factory.mktemp("crypt"))
    sim.run(until=215)
    while not sim.profiles:
        sim.step()
    return sim


def cells_text(cells):
    # cells.dat: "x y z type " grouped by type, an empty line after each group.
    out = []
    for kind in range(8):
        for cell in cells[cells["type"] == kind]:
            x, y, z = cell["position"]
            out.append("%f %f %f %i \n" % (x, y, z, kind))
        out.append("\n")
    return "".join(out)


def profile_text(profile, rows_with_cells_only):
    return "".join(("%i " % row) + "".join("%e " % f for f in fractions) + "\n"
                   for row, fractions in enumerate(profile)
                   if not rows_with_cells_only or fractions.sum() > 0)


def test_cells_are_those_of_the_cell_list(at_first_day_mark):
    sim = at_first_day_mark
    cells = sim.cells()
    assert len(cells) == sim.cell_count
    assert cells_text(cells) == (pathlib.Path(sim.folder) / "cells.dat").read_text()
    assert cells.dtype.names == ("position", "velocity", "radius", "type", "pressure", "contacts", "wnt")
    moving = cells[cells["type"] != 7]
    assert (moving["contacts"] > 0).all() and (moving["radius"] >= 5).all()


def test_the_wnt_column_is_the_gradient_and_its_switch(at_first_day_mark):
    cells = at_first_day_mark.cells()
    y = cells["position"][:, 1]
    wntmin, wntmax = np.float32(180), np.float32(30)
    np.testing.assert_array_equal(cells["wnt"], (y - wntmin) / (wntmax - wntmin))


def test_profiles_are_those_of_the_day_mark_files(at_first_day_mark):
    sim = at_first_day_mark
    folder = pathlib.Path(sim.folder)
    now = sim.profile()
    assert now.shape == (29, 8)
    np.testing.assert_array_equal(sim.profiles[216.0], now)
    assert profile_text(now, False) == (folder / "snapshot_t0.dat").read_text()
    assert profile_text(sim.averaged_profile(), True) == (folder / "profiles_avg.dat").read_text()
    block = "".join("%e %s" % (216.0, line) for line in profile_text(now, True).splitlines(True)) + "\n\n"
    assert block == (folder / "profiles.dat").read_text()
    rows = now.sum(axis=1)
    assert set(np.round(rows[rows > 0], 5)) == {1.0}


def test_the_wnt_switch_shows_in_the_cells_from_the_next_step():
    sim = tissue.Crypt({"end_time": 20})
    sim.run(until=10)
    sim.knockouts["wnt"] = "on"
    assert (sim.cells()["wnt"] != 1).any()
    sim.step()
    assert (sim.cells()["wnt"] == 1).all()


def test_monolayer_cells_carry_their_caspase8_state(capfd):
    sim = tissue.Monolayer({"end_time": 5})
    capfd.readouterr()
    sim.run(until=1)
    # The step across the hour mark prints the first cell's state after the hour.
    printed = [float(v) for v in capfd.readouterr().out.split()]
    cells = sim.cells()
    assert cells.dtype["state"].shape == (18,)
    assert len(cells) == sim.cell_count >= 2
    np.testing.assert_allclose(cells[0]["state"], printed[1:], rtol=1e-6)
    assert (cells["type"] == 0).all() and (cells["position"][:, 2] == 0).all()


def test_cylinder_cells_have_no_scenario_columns():
    sim = tissue.Cylinder({"end_time": 1})
    cells = sim.cells()
    assert cells.dtype.names == ("position", "velocity", "radius", "type", "pressure", "contacts")
    assert set(np.unique(cells["type"])) == {0, 7}


@pytest.fixture(scope="module")
def reference(tmp_path_factory):
    """The four snapshots of a full run of other thresholds."""
    folder = tmp_path_factory.mktemp("reference")
    run_program("crypt", "--tpwnt", 0.7, "--quiet", "--out", folder)
    return folder


def test_the_fit_value_is_the_comparison_modes(tmp_path, reference):
    (tmp_path / "program").mkdir()
    for name in ["snapshot_t%i.dat" % k for k in range(4)]:
        shutil.copy(reference / name, tmp_path / name)
        shutil.copy(reference / name, tmp_path / "program" / name)
    program = run_program("crypt", "--compare", "--quiet", "--hours", 245, "--out", tmp_path / "program")
    printed = float(program.stdout.split()[-1])

    sim = tissue.Crypt({"end_time": 245}, compare=True, folder=tmp_path)
    sim.run()
    assert "%e" % sim.fit == program.stdout.split()[-1]
    assert printed > 0
    assert tissue.fit(sim.averaged_profile(), reference) == sim.fit
    assert folder_files(tmp_path / "program", (".tissue.lock", "run.json")) == \
        {k: v for k, v in folder_files(tmp_path).items()
         if k in folder_files(tmp_path / "program", (".tissue.lock", "run.json"))}
    # A profile that is the reference's own mean is closer than the run.
    mean = np.mean([np.loadtxt(reference / ("snapshot_t%i.dat" % k))[:, 1:] for k in range(4)], axis=0)
    assert tissue.fit(mean, reference) < 1e-6 < sim.fit


def test_an_unreadable_reference_is_refused_with_the_programs_message(tmp_path, reference):
    shutil.copy(reference / "snapshot_t0.dat", tmp_path)
    (tmp_path / "snapshot_t1.dat").write_text("1 2 3\n")
    program = run_program("crypt", "--compare", "--quiet", "--out", tmp_path, check=False)
    assert program.returncode == 1
    for refused in (lambda: tissue.Crypt(compare=True, folder=tmp_path),
                    lambda: tissue.fit(np.zeros((29, 8)), tmp_path)):
        with pytest.raises(ValueError) as error:
            refused()
        assert "crypt: " + str(error.value).replace(str(tmp_path) + "/", "") == program.stderr.splitlines()[0]
    with pytest.raises(ValueError, match="8 columns"):
        tissue.fit(np.zeros((29, 7)), reference)
