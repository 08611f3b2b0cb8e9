"""The module runs the scenarios exactly as tissue-run runs them: the same
parameters and seed give the same result files, byte for byte, whether the
run is driven by run(), step by step, or written out by write_results()."""
import os
import json
import subprocess
import sys
import textwrap

import pytest

import tissue
from conftest import BIN_DIR, folder_files, run_program

# tissue-run writes run.json (its command line) beside the results; the
# module writes everything else.
PROGRAM_ONLY = (".tissue.lock", "run.json")

CASES = [
    # A crypt run past its first day mark (216 h), with another seed and
    # thresholds: profiles, snapshot, cells and averaged profile.
    pytest.param(tissue.Crypt, {"end_time": 220, "TPwnt": 0.75}, 7,
                 ["crypt", "--hours", 220, "--tpwnt", 0.75, "--seed", 7, "--quiet"], id="crypt"),
    pytest.param(tissue.Monolayer, {"end_time": 4}, None, ["monolayer", "--hours", 4], id="monolayer"),
    pytest.param(tissue.Cylinder, {"end_time": 25, "cycle_time.stem": 20}, None,
                 ["cylinder", "--hours", 25, "--set", "cycle_time.stem=20"], id="cylinder"),
]


@pytest.mark.parametrize("scenario, params, seed, arguments", CASES)
@pytest.mark.parametrize("drive", ["run", "steps", "write_results"])
def test_files_are_the_programs(tmp_path, scenario, params, seed, arguments, drive):
    run_program(*arguments, "--threads", 1, "--out", tmp_path / "program")
    expected = folder_files(tmp_path / "program", PROGRAM_ONLY)
    assert len(expected) >= 2

    kwargs = {"seed": seed} if seed is not None else {}
    if drive == "write_results":
        sim = scenario(params, threads=2, **kwargs)
        sim.run()
        sim.write_results(tmp_path / "module")
    else:
        sim = scenario(params, folder=tmp_path / "module", **kwargs)
        if drive == "run":
            sim.run()
        else:
            while sim.step():
                pass
    assert sim.finished
    assert folder_files(tmp_path / "module", PROGRAM_ONLY) == expected


@pytest.mark.parametrize("scenario, params, seed, arguments", CASES)
def test_a_folder_holds_one_run(tmp_path, scenario, params, seed, arguments):
    # An earlier run's files that this run does not write go, as the
    # program's own runs remove them; a user's file stays; run.json is this
    # run's record.
    run_program("crypt", "--quiet", "--hours", 1, "--checkpoint-every", 0.5, "--out", tmp_path)
    assert (tmp_path / "checkpoint.bin").exists()
    (tmp_path / "notes.txt").write_text("mine\n")
    kwargs = {"seed": seed} if seed is not None else {}
    sim = scenario(params, folder=tmp_path, **kwargs)
    assert not (tmp_path / "checkpoint.bin").exists()
    assert (tmp_path / "notes.txt").read_text() == "mine\n"
    record = json.loads((tmp_path / "run.json").read_text())
    assert (record["program"], record["scenario"], record["state"]) == ("tissue (Python)", arguments[0], "running")
    sim.run()
    record = json.loads((tmp_path / "run.json").read_text())
    assert record["state"] == "finished"
    names = [entry["name"] for entry in record["files"]]
    assert "params.toml" in names
    assert set(names) | {"run.json", "notes.txt", ".tissue.lock"} >= {p.name for p in tmp_path.iterdir()}

    # Results written out into a folder of another run make it theirs too.
    copy = tmp_path / "copy"
    run_program("crypt", "--quiet", "--hours", 1, "--checkpoint-every", 0.5, "--out", copy)
    sim.write_results(copy)
    assert not (copy / "checkpoint.bin").exists()
    record = json.loads((copy / "run.json").read_text())
    assert (record["program"], record["state"]) == ("tissue (Python)", "finished")
    assert {entry["name"] for entry in record["files"]} | {"run.json", ".tissue.lock"} >= \
        {p.name for p in copy.iterdir()}


def test_the_monolayer_prints_what_the_program_prints(tmp_path):
    # The caspase-8 state of the first cell, once an hour, is the monolayer's
    # record of its intracellular model: the same lines from both.
    program = run_program("monolayer", "--hours", 6, "--out", tmp_path / "program")
    script = textwrap.dedent(f"""
        import tissue
        tissue.Monolayer({{"end_time": 6}}, folder={str(tmp_path / "part")!r}, verbose=True).run(hours=2.5)
        whole = tissue.Monolayer({{"end_time": 6}}, folder={str(tmp_path / "whole")!r}, verbose=True)
        whole.run(until=3.2)
        whole.run()
    """)
    module = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert module.returncode == 0, module.stderr[-2000:]
    lines = program.stdout.splitlines()
    assert len(lines) == 6
    assert module.stdout.splitlines() == lines[:2] + lines


@pytest.fixture(scope="module")
def comma_locale(tmp_path_factory):
    """A locale whose decimal mark is a comma, compiled into a folder of its
    own (LOCPATH); None where the system has no locale sources."""
    folder = tmp_path_factory.mktemp("locales")
    made = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", str(folder / "de_DE.UTF-8")],
                          capture_output=True)
    return folder if (folder / "de_DE.UTF-8").exists() or made.returncode == 0 else None


@pytest.mark.parametrize("chosen", ["C.UTF-8", "de_DE.UTF-8"])
@pytest.mark.parametrize("scenario, hours", [(tissue.Crypt, 2), (tissue.Monolayer, 3), (tissue.Cylinder, 2)],
                         ids=["crypt", "monolayer", "cylinder"])
def test_the_module_prints_nothing_and_leaves_the_locale_alone(tmp_path, comma_locale, chosen, scenario, hours):
    # The locale the process chose stays (not the "C" one the result files
    # are written and read in); the files are the program's all the same, and
    # the state lines are in state.dat only.
    environment = dict(os.environ)
    if chosen == "de_DE.UTF-8":
        if comma_locale is None:
            pytest.skip("no locale sources to make a locale with a decimal comma (package locales)")
        environment["LOCPATH"] = str(comma_locale)
    name = scenario.__name__
    script = textwrap.dedent(f"""
        import locale, tissue
        chosen = locale.setlocale(locale.LC_ALL, {chosen!r})
        assert locale.str(1.5) == ("1,5" if chosen.startswith("de") else "1.5")
        sim = tissue.{name}({{"end_time": {hours}}}, folder={str(tmp_path / "module")!r})
        sim.run()
        sim.write_results({str(tmp_path / "copy")!r})
        again = tissue.{name}({str(tmp_path / "module" / "params.toml")!r})
        assert again.parameters == sim.parameters
        assert locale.setlocale(locale.LC_ALL) == chosen, locale.setlocale(locale.LC_ALL)
    """)
    module = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=environment)
    assert module.returncode == 0, module.stderr[-2000:]
    assert module.stdout == "" and module.stderr == ""
    run_program(name.lower(), "--hours", hours, "--out", tmp_path / "program")
    expected = folder_files(tmp_path / "program", PROGRAM_ONLY)
    assert folder_files(tmp_path / "module", PROGRAM_ONLY) == expected == folder_files(tmp_path / "copy", PROGRAM_ONLY)


def test_write_results_after_the_run_goes_on_writes_the_files_of_then(tmp_path):
    run_program("crypt", "--hours", 241, "--quiet", "--out", tmp_path / "program")
    sim = tissue.Crypt({"end_time": 241})
    sim.run(until=230)
    sim.write_results(tmp_path / "first")
    sim.run()
    sim.write_results(tmp_path / "end")
    first, end = folder_files(tmp_path / "first", PROGRAM_ONLY), folder_files(tmp_path / "end", PROGRAM_ONLY)
    assert end == folder_files(tmp_path / "program", PROGRAM_ONLY)
    # Each folder's record says how far the run had come.
    for folder, state in (("first", "interrupted"), ("end", "finished")):
        assert json.loads((tmp_path / folder / "run.json").read_text())["state"] == state
    assert first["profiles.dat"] != end["profiles.dat"]
    assert end["profiles.dat"].startswith(first["profiles.dat"])
    assert "snapshot_t1.dat" in end and "snapshot_t1.dat" not in first


def test_a_run_let_go_before_its_end_is_recorded_as_interrupted(tmp_path):
    sim = tissue.Monolayer({"end_time": 4}, folder=tmp_path)
    sim.run(hours=1)
    del sim
    record = json.loads((tmp_path / "run.json").read_text())
    assert record["state"] == "interrupted"
    assert 1 <= record["reached"] < 4
