"""Driving a run from Python: how far run() and step() go, progress
reports, Ctrl-C between two steps, and other Python threads running (and
looking at the cells) while a simulation steps."""
import os
import pathlib
import signal
import threading
import time

import pytest

import tissue
from conftest import folder_files, run_program


def test_hours_and_until_take_the_run_that_far():
    sim = tissue.Crypt({"end_time": 20})
    sim.run(hours=2.5)
    assert 2.5 <= sim.time < 2.6
    steps = sim.step_count
    sim.run(until=4)
    assert 4 <= sim.time < 4.1 and sim.step_count > steps
    sim.run(until=3)   # already past: no step
    assert 4 <= sim.time < 4.1
    before = sim.step_count
    assert sim.step() is True and sim.step_count == before + 1
    sim.run(hours=100)   # stops at the end
    assert sim.time == sim.end_time == 20 and sim.finished
    assert sim.step() is False and sim.time == 20


@pytest.mark.parametrize("kwargs, message", [
    ({"hours": 1, "until": 2}, "run\\(\\) takes hours or until, not both"),
    ({"hours": -1}, "hours must be a number of hours from 0"),
    ({"hours": float("nan")}, "hours must be a number of hours from 0"),
    ({"progress_every": 0}, "progress_every must be a positive number"),
])
def test_what_run_refuses(kwargs, message):
    with pytest.raises(ValueError, match=message):
        tissue.Cylinder({"end_time": 2}).run(**kwargs)


@pytest.mark.parametrize("scenario", [tissue.Crypt, tissue.Monolayer, tissue.Cylinder], ids=lambda s: s.__name__)
def test_progress_is_reported_every_so_many_hours(scenario):
    sim = scenario({"end_time": 6})
    times = []
    sim.run(hours=4.2, progress=times.append, progress_every=1.5)
    assert [int(t // 1.5) for t in times[:-1]] == [1, 2]
    assert times[-1] == sim.time and times == sorted(times)


def test_an_error_in_the_progress_report_stops_the_run_between_steps():
    sim = tissue.Crypt({"end_time": 10})

    def fail(t):
        raise ArithmeticError("at %g" % t)

    with pytest.raises(ArithmeticError):
        sim.run(progress=fail)
    assert 1 <= sim.time < 1.1
    sim.run()
    assert sim.finished


def test_ctrl_c_stops_the_run_between_two_steps_and_it_can_go_on(tmp_path):
    run_program("crypt", "--hours", 220, "--quiet", "--out", tmp_path / "program")
    sim = tissue.Crypt({"end_time": 220}, folder=tmp_path / "module")
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        sim.run()
    timer.join()
    assert 0 < sim.time < 220
    sim.run()
    assert folder_files(tmp_path / "module", (".tissue.lock", "run.json")) == \
        folder_files(tmp_path / "program", (".tissue.lock", "run.json"))


def test_other_threads_run_while_a_simulation_steps():
    sim = tissue.Crypt({"end_time": 200})
    runner = threading.Thread(target=sim.run)
    looks = []
    runner.start()
    while runner.is_alive():
        cells = sim.cells()
        looks.append((sim.time, len(cells), sim.step_count))
        assert set(cells["type"]) <= set(range(8))
        time.sleep(0.001)
    runner.join()
    assert sim.finished
    # The run was seen part-way, and the times only grew.
    assert len(looks) > 10
    assert any(0 < t < 200 for t, _, _ in looks)
    assert [t for t, _, _ in looks] == sorted(t for t, _, _ in looks)


def test_calls_from_two_threads_take_turns():
    sim = tissue.Cylinder({"end_time": 30})
    threads = [threading.Thread(target=sim.run, kwargs={"hours": 5}) for _ in range(3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert 15 <= sim.time < 15.5


def test_a_failed_step_raises_with_the_programs_message_every_time(tmp_path):
    sim = tissue.Crypt({"end_time": 220}, folder=tmp_path / "run")
    sim.run(until=210)
    # The day mark's files cannot be written any more.
    (tmp_path / "run" / "profiles.dat").unlink()
    (tmp_path / "run" / "profiles.dat").mkdir()
    with pytest.raises(RuntimeError, match="crypt: .*profiles.dat"):
        sim.run()
    t = sim.time
    with pytest.raises(RuntimeError, match="crypt: .*profiles.dat"):
        sim.step()
    assert sim.time == t


@pytest.mark.parametrize("call", ["step", "run", "close"])
def test_the_run_is_not_driven_from_its_own_progress_callback(call):
    # The callback runs while the run holds its turn: a second call from it
    # would wait for itself.
    sim = tissue.Cylinder({"end_time": 3})
    with pytest.raises(RuntimeError, match="cannot be called while the same simulation is running"):
        sim.run(progress=lambda t: getattr(sim, call)())
    # The run is left between two steps and goes on.
    assert sim.time < 3
    sim.run()
    assert sim.finished


def test_close_releases_the_folder_and_refuses_further_steps(tmp_path):
    with tissue.Crypt({"end_time": 2}, folder=tmp_path / "out") as sim:
        sim.run(hours=1)
        # The folder is the run's: a second run is refused there.
        with pytest.raises(OSError, match="in use"):
            tissue.Crypt(folder=tmp_path / "out")
    assert repr(sim).endswith(", closed>") and sim.time >= 1
    def set_knockout():
        sim.knockouts["wnt"] = "on"

    for refused in (sim.step, sim.run, lambda: sim.write_results(tmp_path / "copy"),
                    lambda: sim.checkpoint(tmp_path / "c.bin"), set_knockout):
        with pytest.raises(RuntimeError, match="the simulation is closed"):
            refused()
    assert not (tmp_path / "copy").exists() and not (tmp_path / "c.bin").exists()
    sim.close()   # again: nothing
    assert len(sim.cells()) == sim.cell_count
    again = tissue.Crypt({"end_time": 1}, folder=tmp_path / "out")
    again.run()


def test_close_removes_the_temporary_folder():
    sim = tissue.Monolayer({"end_time": 1})
    folder = pathlib.Path(sim.folder)
    assert folder.is_dir()
    sim.close()
    assert not folder.exists()


def test_repr_says_what_the_simulation_is(tmp_path):
    sim = tissue.Cylinder({"end_time": 3}, folder=tmp_path / "c")
    sim.run(hours=1)
    text = repr(sim)
    assert text == f"<tissue.Cylinder t={round(sim.time, 3)!r}/3 h, {sim.cell_count} cells, folder={str(tmp_path / 'c')!r}>"
