"""Parameters from Python: a dict (flat or nested keys) or a parameter
file, checked as tissue-run checks --set and --params, with its messages."""
import pytest

import tissue
from conftest import program_error

SCENARIOS = [tissue.Crypt, tissue.Monolayer, tissue.Cylinder]


@pytest.mark.parametrize("given", [
    {"cycle_time.stem": 18, "adhesion.stem.substrate": 25.5, "TPwnt": 0.7},
    {"cycle_time": {"stem": 18}, "adhesion": {"stem": {"substrate": 25.5}}, "TPwnt": 0.7},
], ids=["flat", "nested"])
def test_flat_and_nested_keys_set_the_same_parameters(given):
    sim = tissue.Crypt(given)
    values = sim.parameters
    assert (values["cycle_time.stem"], values["adhesion.stem.substrate"], values["TPwnt"]) == (18.0, 25.5, 0.7)
    # Everything else keeps its default.
    defaults = tissue.Crypt().parameters
    changed = {k for k in values if values[k] != defaults[k]}
    assert changed == {"cycle_time.stem", "adhesion.stem.substrate", "TPwnt"}


@pytest.mark.parametrize("scenario", SCENARIOS, ids=lambda s: s.__name__)
def test_the_parameters_of_a_run_repeat_it(tmp_path, scenario):
    # parameters gives every key; handed back as a dict, or as the run's
    # params.toml, it makes the same run.
    first = scenario({"end_time": 2}, folder=tmp_path / "first")
    first.run()
    from_dict = scenario(first.parameters, folder=tmp_path / "dict")
    from_file = scenario(tmp_path / "first" / "params.toml", folder=tmp_path / "file")
    for again in (from_dict, from_file):
        assert again.parameters == first.parameters
        again.run()
        assert again.cells().tobytes() == first.cells().tobytes()
    assert len(first.parameters) > 50


def test_text_parameters_and_whole_numbers():
    sim = tissue.Monolayer({"initial_state": "0 100 90", "grid": {"x": 31}})
    assert sim.parameters["initial_state"] == "0 100 90"
    assert sim.parameters["grid.x"] == 31 and isinstance(sim.parameters["grid.x"], int)


# The same mistake through --set and through a dict: the program's message
# after "tissue-run: option '--set': ".
SET_CASES = [
    ("crypt", "TPwnt", float("nan")),
    ("crypt", "TPwnt", "high"),
    ("crypt", "TPwnd", 0.5),
    ("crypt", "cycletime.stem", 3),
    ("crypt", "grid.x", 2.5),
    ("crypt", "cycle_time.stem", -1),
    ("crypt", "cycle_time", 5),
    ("monolayer", "pressure_threshold", float("inf")),
    ("cylinder", "end_time", 0),
]


@pytest.mark.parametrize("scenario, key, value", SET_CASES)
def test_a_bad_value_is_refused_with_the_programs_message(scenario, key, value):
    shown = repr(value) if isinstance(value, float) else str(value)
    expected = program_error(scenario, "--set", f"{key}={shown}", "--hours", 1)
    cls = {"crypt": tissue.Crypt, "monolayer": tissue.Monolayer, "cylinder": tissue.Cylinder}[scenario]
    with pytest.raises(ValueError) as refused:
        cls({key: value})
    assert expected == "tissue-run: option '--set': " + str(refused.value)


def test_a_table_given_one_value_lists_its_keys():
    with pytest.raises(ValueError, match=r"key 'cycle_time' is a table of values, not one; its keys: stem, "
                                         r"niche_delta, .*, substrate \(as in 'cycle_time.stem'\)"):
        tissue.Crypt({"cycle_time": 5})


# Values that each lie in their range but do not fit together; the day
# marks' cases once made write_results() on an object that had not stepped
# loop for ever or run out of memory.
@pytest.mark.parametrize("scenario, key, value, blamed", [
    ("crypt", "crypt_mouth", 20, "crypt_mouth"),
    ("crypt", "end_time", 1e6, "hours_per_day"),
    ("crypt", "hours_per_day", 1e-20, "hours_per_day"),
    ("monolayer", "initial_state", "0 nan", "initial_state"),
])
def test_a_set_that_does_not_fit_together_is_refused_as_the_program_refuses_it(scenario, key, value, blamed):
    shown = repr(value) if isinstance(value, float) else str(value)
    expected = program_error(scenario, "--set", f"{key}={shown}", "--hours", 1)
    cls = {"crypt": tissue.Crypt, "monolayer": tissue.Monolayer}[scenario]
    with pytest.raises(ValueError) as refused:
        cls({key: value})
    assert expected == "tissue-run: " + str(refused.value)
    assert f"the parameters: key '{blamed}'" in str(refused.value)


@pytest.mark.parametrize("text", [
    "TPwnt = inf\n",
    "[cycle_time]\nstem = \"long\"\n",
    "TPwnt = 0.5\nTPwnt = 0.6\n",
    "not toml at all\n",
    "\"cycle_time.stem\" = 18\n[cycle_time]\nstem = 19\n",
    "[" + "a." * 50000 + "b]\n",
], ids=["range", "type", "twice", "notToml", "twoSpellings", "deepKey"])
def test_a_bad_parameter_file_is_refused_with_the_programs_message(tmp_path, text):
    path = tmp_path / "mine.toml"
    path.write_text(text)
    expected = program_error("crypt", "--params", path, "--hours", 1)
    with pytest.raises(ValueError) as refused:
        tissue.Crypt(str(path))
    assert expected == "tissue-run: " + str(refused.value)


def test_an_unreadable_parameter_file_names_itself(tmp_path):
    with pytest.raises(ValueError, match="cannot read parameter file '.*missing.toml'"):
        tissue.Crypt(tmp_path / "missing.toml")


@pytest.mark.parametrize("params, error, message", [
    ({"TPwnt": True}, ValueError, "key 'TPwnt': must be a number"),
    ({"TPwnt": [0.5]}, ValueError, "key 'TPwnt': must be a number or text, not list"),
    ({"cycle_time.stem": 18, "cycle_time": {"stem": 12}}, ValueError, "key 'cycle_time.stem' is set twice"),
    ({3: 1}, ValueError, "parameter keys are text"),
    (42, TypeError, "params must be None, a dict of parameters or the path of a parameter file, not int"),
])
def test_values_python_cannot_mean_as_parameters(params, error, message):
    with pytest.raises(error, match=message.replace("(", r"\(").replace("[", r"\[")):
        tissue.Crypt(params)


@pytest.mark.parametrize("kwargs, message", [
    ({"seed": -1}, "seed must be a whole number from 0 to 2147483646, not -1"),
    ({"seed": 2147483647}, "seed must be a whole number from 0 to 2147483646"),
    ({"threads": 0}, "threads must be a whole number from 1 to 1024, not 0"),
    ({"checkpoint_every": 0}, "checkpoint_every must be a number of hours from"),
])
def test_run_settings_out_of_range(kwargs, message):
    with pytest.raises(ValueError, match=message):
        tissue.Crypt(**kwargs)


# Each argument of the wrong kind or beyond any whole number is named: a
# TypeError for the kind, a ValueError for the range.
@pytest.mark.parametrize("call, error, message", [
    (lambda: tissue.Crypt(seed="5"), TypeError, "seed must be a whole number from 0 to 2147483646, not str '5'"),
    (lambda: tissue.Monolayer(seed=5.5), TypeError, "seed must be a whole number .*, not float 5.5"),
    (lambda: tissue.Cylinder(seed=True), TypeError, "seed must be a whole number .*, not bool"),
    (lambda: tissue.Crypt(seed=2**70), ValueError, "seed must be a whole number .*, not 1180591620717411303424"),
    (lambda: tissue.Crypt(threads="4"), TypeError, "threads must be a whole number"),
    (lambda: tissue.Crypt(threads=2**64), ValueError, "threads must be a whole number from 1 to 1024"),
    (lambda: tissue.Crypt(folder=3), TypeError, "folder must be a path"),
    (lambda: tissue.Crypt(checkpoint_every="1"), TypeError, "checkpoint_every must be a number, not str"),
    (lambda: tissue.Cylinder({"end_time": 1}).run(hours="1"), TypeError, "hours must be a number, not str '1'"),
    (lambda: tissue.Cylinder({"end_time": 1}).run(until=[1]), TypeError, "until must be a number, not list"),
    (lambda: tissue.Cylinder({"end_time": 1}).run(progress_every="1"), TypeError, "progress_every must be a number"),
    (lambda: tissue.Cylinder({"end_time": 1}).run(progress=5), TypeError, "progress must be callable or None"),
    (lambda: tissue.Cylinder({"end_time": 1}).run(hours=10**400), ValueError, "hours is too large"),
    (lambda: tissue.Cylinder({"end_time": 1}).write_results(None), TypeError, "folder must be a path"),
    (lambda: tissue.fit([[0.0] * 8], 7), TypeError, "reference_folder must be a path"),
    (lambda: tissue.default_parameters("tube"), ValueError, "scenario must be 'crypt', 'monolayer' or 'cylinder'"),
])
def test_arguments_of_the_wrong_kind_are_named(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_the_thresholds_take_any_finite_value():
    crypt = tissue.Crypt({"TPwnt": 1.5, "TDwnt": -0.5, "TPnotch": -3})
    assert (crypt.parameters["TPwnt"], crypt.parameters["TDwnt"], crypt.parameters["TPnotch"]) == (1.5, -0.5, -3.0)


def test_a_refused_run_writes_nothing(tmp_path):
    with pytest.raises(ValueError):
        tissue.Crypt({"TPwnt": float("inf")}, folder=tmp_path / "out")
    assert not (tmp_path / "out").exists()


@pytest.mark.parametrize("scenario", SCENARIOS, ids=lambda s: s.__name__)
def test_the_seed_chooses_the_stream(scenario):
    def cells(**kwargs):
        sim = scenario({"end_time": 0.5}, **kwargs)
        sim.run()
        return sim.cells().tobytes()

    default = cells()
    assert cells(seed=1) == default == cells(seed=0)
    assert cells(seed=2) != default
