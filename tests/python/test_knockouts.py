"""Knock-outs set from Python go the way of the window's keys: applied at
the start of the next step and logged to knockouts.log, which tissue-run
crypt --replay turns into the same run."""
import re

import pytest

import tissue
from conftest import folder_files, run_program


def read_log(folder):
    lines = (folder / "knockouts.log").read_text().splitlines()
    assert lines[0].startswith("#")
    return [re.fullmatch(r"step (\d+) time (\S+) (\w+) (-?\d)", line).groups() for line in lines[1:]]


def test_a_replayed_log_repeats_the_run(tmp_path):
    sim = tissue.Crypt({"end_time": 220}, folder=tmp_path / "module")
    sim.run(until=190)
    step = sim.step_count
    sim.knockouts["wnt"] = "off"
    sim.knockouts["notch"] = "on"
    assert sim.knockouts["wnt"] == "off", "shown at once, as the window's knock-out line shows a key"
    sim.run(until=205)
    sim.knockouts = {"wnt": "normal", "ephb2": "off"}
    sim.run()

    log = read_log(tmp_path / "module")
    # normal -> off is two presses of the key, both at the start of one step.
    assert [(s, name, value) for s, _, name, value in log[:3]] == [
        (str(step), "WNTKnockout", "1"), (str(step), "WNTKnockout", "-1"), (str(step), "NotchKnockout", "1")]
    assert [name for _, _, name, _ in log[3:]] == ["WNTKnockout", "EphB2Knockout", "EphB2Knockout"]
    assert dict(sim.knockouts.items()) == {"ephrinb12": "normal", "ephb2": "off", "ephb3": "normal",
                                           "wnt": "normal", "notch": "on"}

    run_program("crypt", "--hours", 220, "--quiet", "--replay", tmp_path / "module" / "knockouts.log",
                "--out", tmp_path / "replayed")
    replayed = folder_files(tmp_path / "replayed", (".tissue.lock", "run.json"))
    module = folder_files(tmp_path / "module", (".tissue.lock", "knockouts.log", "run.json"))
    assert module == replayed
    run_program("crypt", "--hours", 220, "--quiet", "--out", tmp_path / "plain")
    assert folder_files(tmp_path / "plain")["cells.dat"] != module["cells.dat"], "the knock-outs changed the run"


def test_a_change_after_the_end_applies_at_once(tmp_path):
    sim = tissue.Crypt({"end_time": 3}, folder=tmp_path)
    sim.run()
    assert sim.finished
    sim.knockouts["ephb3"] = "on"
    assert sim.knockouts["ephb3"] == "on"
    assert read_log(tmp_path) == [(str(sim.step_count), "3", "EphB3Knockout", "1")]


def test_no_log_until_a_switch_is_changed(tmp_path):
    sim = tissue.Crypt({"end_time": 2}, folder=tmp_path)
    sim.run()
    assert not (tmp_path / "knockouts.log").exists()
    sim.knockouts["notch"] = "normal"   # already so: no press, no line
    assert not (tmp_path / "knockouts.log").exists()


@pytest.mark.parametrize("name, value, error", [
    ("wnt", "maybe", ValueError),
    ("wnt", 1, TypeError),
    ("WNT", "off", KeyError),
    ("delta", "on", KeyError),
])
def test_unknown_switches_and_values(name, value, error):
    sim = tissue.Crypt({"end_time": 1})
    with pytest.raises(error):
        sim.knockouts[name] = value
    with pytest.raises(KeyError):
        sim.knockouts["delta"]
    assert list(sim.knockouts) == ["ephrinb12", "ephb2", "ephb3", "wnt", "notch"]
    assert "wnt" in sim.knockouts and len(sim.knockouts) == 5
