"""What the module shows of a run is what the run writes: the cells of
cells() are those of cells.dat, the profiles those of the day-mark files,
the fit value the one the comparison mode prints."""
import pathlib
import re
import shutil
import sys

import numpy as np
import pytest

import tissue
from conftest import SOURCE_DIR, folder_files, run_program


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
    sim = tissue.Monolayer({"end_time": 5}, verbose=True)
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


def test_every_cells_state_row_is_the_runs(tmp_path):
    # The program's VTK frame at the run's end holds each cell's state row;
    # cells() must give the same row for every cell, not only the first.
    hours, fast = 4, {"cycle_time.stem": 1.0}
    run_program("monolayer", "--hours", hours, "--set", "cycle_time.stem=1", "--vtk", "--out", tmp_path / "p")
    from vtkmodules.util.numpy_support import vtk_to_numpy
    from vtkmodules.vtkIOXML import vtkXMLPolyDataReader
    reader = vtkXMLPolyDataReader()
    reader.SetFileName(str(sorted((tmp_path / "p" / "vtk").glob("cells_*.vtp"))[-1]))
    reader.Update()
    frame = reader.GetOutput()
    sim = tissue.Monolayer({**fast, "end_time": hours})
    sim.run()
    cells = sim.cells()
    states = vtk_to_numpy(frame.GetPointData().GetArray("state"))
    assert len(cells) == len(states) > 2
    np.testing.assert_array_equal(cells["position"], vtk_to_numpy(frame.GetPoints().GetData()))
    np.testing.assert_array_equal(cells["state"], states)
    # Rows that differ (a daughter's is its mother's until the next hour), so
    # that a row read at another cell's offset shows.
    assert (states[1:] != states[:-1]).any(axis=1).sum() > len(states) // 2


def test_parameters_are_a_read_only_mapping_of_the_defaults():
    sim = tissue.Crypt({"TPwnt": 0.7})
    defaults = tissue.default_parameters("crypt")
    with pytest.raises(TypeError):
        sim.parameters["TPwnt"] = 0.5
    with pytest.raises(TypeError):
        defaults["TPwnt"] = 0.5
    assert {k for k in sim.parameters if sim.parameters[k] != defaults[k]} == {"TPwnt"}
    documented = set(re.findall(r"^\| `([^`]+)` \|", (SOURCE_DIR / "docs" / "parameters.md").read_text(), re.M))
    for scenario in ("crypt", "monolayer", "cylinder"):
        assert set(tissue.default_parameters(scenario)) <= documented
    assert dict(tissue.default_parameters("monolayer")) == dict(tissue.Monolayer().parameters)


def test_cells_and_profiles_as_data_frames():
    pandas = pytest.importorskip("pandas")
    sim = tissue.Crypt({"end_time": 218})
    sim.run()
    cells, frame = sim.cells(), sim.cells(as_frame=True)
    assert isinstance(frame, pandas.DataFrame) and len(frame) == len(cells)
    assert list(frame.columns[:6]) == ["x", "y", "z", "vx", "vy", "vz"]
    np.testing.assert_array_equal(frame["y"], cells["position"][:, 1])
    np.testing.assert_array_equal(frame["wnt"], cells["wnt"])
    profile = sim.profile(as_frame=True)
    np.testing.assert_array_equal(profile.to_numpy(), sim.profile())
    assert profile.index.name == "y" and list(profile.columns)[:2] == ["stem", "niche_delta"]
    assert profile.index[1] - profile.index[0] == 14
    marks = sim.profiles_frame()
    assert list(marks.index.names) == ["time", "y"]
    np.testing.assert_array_equal(marks.loc[216.0].to_numpy(), sim.profiles[216.0])
    monolayer = tissue.Monolayer({"end_time": 1}).cells(as_frame=True)
    assert [c for c in monolayer.columns if c.startswith("state_")] == [f"state_{k}" for k in range(18)]


def test_a_frame_without_pandas_says_what_is_missing(monkeypatch):
    monkeypatch.setitem(sys.modules, "pandas", None)
    with pytest.raises(ImportError, match="need pandas, which is not installed"):
        tissue.Cylinder({"end_time": 1}).cells(as_frame=True)
