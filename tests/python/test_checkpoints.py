"""Checkpoints from Python: a run saved part-way and resumed, by the module
or by tissue-run, ends with the files of the run that was not interrupted."""
import gc

import numpy as np
import pytest

import tissue
from conftest import folder_files, program_error, run_program

PROGRAM_ONLY = (".tissue.lock", "run.json", "checkpoint.bin", "saved.bin")
PARAMS = {"end_time": 245}


@pytest.fixture(scope="module")
def uninterrupted(tmp_path_factory):
    folder = tmp_path_factory.mktemp("whole")
    run_program("crypt", "--hours", 245, "--seed", 4, "--quiet", "--checkpoint-every", 230, "--out", folder)
    return folder


def test_resumed_by_the_module(tmp_path, uninterrupted):
    sim = tissue.Crypt(PARAMS, seed=4, folder=tmp_path / "first")
    sim.run(until=230)
    sim.checkpoint(tmp_path / "saved.bin")
    marks = sim.profiles
    cells = sim.cells()
    sim.run()   # the first folder goes on past the checkpoint

    resumed = tissue.Crypt.resume(tmp_path / "saved.bin", folder=tmp_path / "resumed")
    assert 230 <= resumed.time < 230.1 and resumed.seed == 4
    assert resumed.cells().tobytes() == cells.tobytes()
    assert list(resumed.profiles) == list(marks) == [216.0]
    # Before the checkpoint, profiles.dat's printed fractions (7 digits).
    np.testing.assert_allclose(resumed.profiles[216.0], marks[216.0], rtol=1e-6)
    resumed.run()
    assert folder_files(tmp_path / "resumed", PROGRAM_ONLY) == folder_files(uninterrupted, PROGRAM_ONLY)
    assert list(resumed.profiles) == [216.0, 240.0]


def test_resumed_by_the_program(tmp_path, uninterrupted):
    sim = tissue.Crypt(PARAMS, seed=4, folder=tmp_path / "run")
    sim.run(until=230)
    sim.checkpoint(tmp_path / "run" / "saved.bin")
    del sim
    gc.collect()
    run_program("crypt", "--resume", tmp_path / "run" / "saved.bin", "--quiet")
    assert folder_files(tmp_path / "run", PROGRAM_ONLY) == folder_files(uninterrupted, PROGRAM_ONLY)


def test_the_programs_checkpoint_resumed_by_the_module(tmp_path, uninterrupted):
    resumed = tissue.Crypt.resume(uninterrupted / "checkpoint.bin", folder=tmp_path)
    assert resumed.time >= 230 and resumed.parameters["end_time"] == 245
    resumed.run()
    assert folder_files(tmp_path, PROGRAM_ONLY) == folder_files(uninterrupted, PROGRAM_ONLY)


def test_a_resumed_run_may_end_elsewhere(tmp_path, uninterrupted):
    resumed = tissue.Crypt.resume(uninterrupted / "checkpoint.bin", folder=tmp_path, end_time=270)
    resumed.run()
    assert resumed.time == 270 and list(resumed.profiles) == [216.0, 240.0, 264.0]
    with pytest.raises(ValueError, match="end_time must lie after the checkpoint's time"):
        tissue.Crypt.resume(uninterrupted / "checkpoint.bin", folder=tmp_path / "early", end_time=200)


def test_knock_outs_before_the_checkpoint_stay_in_the_log(tmp_path):
    sim = tissue.Crypt(PARAMS, folder=tmp_path / "run")
    sim.run(until=195)
    sim.knockouts["notch"] = "off"
    sim.run(until=230)
    sim.checkpoint(tmp_path / "run" / "saved.bin")
    sim.knockouts["wnt"] = "on"   # never applied: the run stops here
    del sim
    gc.collect()
    resumed = tissue.Crypt.resume(tmp_path / "run" / "saved.bin")
    assert resumed.knockouts["notch"] == "off" and resumed.knockouts["wnt"] == "normal"
    resumed.run(until=236)
    resumed.knockouts["ephb2"] = "on"
    resumed.run()
    log = (tmp_path / "run" / "knockouts.log").read_text()
    assert "NotchKnockout -1" in log and "EphB2Knockout 1" in log and "WNTKnockout" not in log
    run_program("crypt", "--hours", 245, "--quiet", "--replay", tmp_path / "run" / "knockouts.log",
                "--out", tmp_path / "replayed")
    assert folder_files(tmp_path / "run", PROGRAM_ONLY + ("knockouts.log",)) == \
        folder_files(tmp_path / "replayed", PROGRAM_ONLY)


@pytest.mark.parametrize("damage", ["truncated", "flipped", "not a checkpoint"])
def test_a_damaged_checkpoint_is_refused_with_the_programs_message(tmp_path, uninterrupted, damage):
    data = (uninterrupted / "checkpoint.bin").read_bytes()
    data = {"truncated": data[:len(data) // 2],
            "flipped": data[:100] + bytes([data[100] ^ 1]) + data[101:],
            "not a checkpoint": b"hello\n"}[damage]
    path = tmp_path / "bad.bin"
    path.write_bytes(data)
    expected = program_error("crypt", "--resume", path, "--out", tmp_path / "program")
    with pytest.raises(ValueError) as refused:
        tissue.Crypt.resume(path, folder=tmp_path / "module")
    assert expected == "tissue-run: " + str(refused.value)
    assert not (tmp_path / "module").exists()


PLANES = [
    # scenario, class, whole run, checkpoint, its series
    ("monolayer", tissue.Monolayer, 6, 2.5, "state.dat"),
    ("cylinder", tissue.Cylinder, 25, 14, "height.dat"),
]


@pytest.mark.parametrize("scenario, cls, hours, saved_at, series", PLANES, ids=[p[0] for p in PLANES])
def test_a_plane_run_saved_part_way_ends_as_the_program_ends_it(tmp_path, scenario, cls, hours, saved_at, series):
    run_program(scenario, "--hours", hours, "--quiet", "--out", tmp_path / "whole")
    whole = folder_files(tmp_path / "whole", PROGRAM_ONLY)
    sim = cls({"end_time": hours}, folder=tmp_path / "first")
    sim.run(until=saved_at)
    sim.checkpoint(tmp_path / "saved.bin")
    cells = sim.cells()
    sim.run()   # the first folder goes on past the checkpoint

    resumed = cls.resume(tmp_path / "saved.bin", folder=tmp_path / "resumed")
    assert saved_at <= resumed.time < saved_at + 0.2
    assert resumed.cells().tobytes() == cells.tobytes()
    resumed.run()
    assert folder_files(tmp_path / "resumed", PROGRAM_ONLY) == whole
    # The module's checkpoint, resumed by the program in its own folder.
    run_program(scenario, "--resume", tmp_path / "saved.bin", "--quiet", "--out", tmp_path / "program")
    assert folder_files(tmp_path / "program", PROGRAM_ONLY) == whole


@pytest.mark.parametrize("scenario, cls, hours, saved_at, series", PLANES, ids=[p[0] for p in PLANES])
def test_checkpoint_every_saves_what_the_module_resumes(tmp_path, scenario, cls, hours, saved_at, series):
    sim = cls({"end_time": hours}, folder=tmp_path / "run", checkpoint_every=saved_at)
    sim.run()
    assert (tmp_path / "run" / "checkpoint.bin").exists()
    resumed = cls.resume(tmp_path / "run" / "checkpoint.bin", folder=tmp_path / "again", end_time=hours + 1)
    assert resumed.time < hours and resumed.end_time == hours + 1
    with pytest.raises(ValueError, match="end_time must lie after the checkpoint's time"):
        cls.resume(tmp_path / "run" / "checkpoint.bin", folder=tmp_path / "early", end_time=0.5)
    with pytest.raises(ValueError, match="checkpoint_every must be a number of hours"):
        cls(checkpoint_every=0)
    # Another scenario's checkpoint is refused with the program's message.
    other = tissue.Cylinder if cls is tissue.Monolayer else tissue.Monolayer
    with pytest.raises(ValueError, match="it is the checkpoint of a " + scenario + " run, not of a"):
        other.resume(tmp_path / "run" / "checkpoint.bin", folder=tmp_path / "other")
    assert not (tmp_path / "other").exists() and not (tmp_path / "early").exists()
