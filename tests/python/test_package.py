"""The package as a user installs it: a wheel built offline with the system's
setuptools, installed into a fresh virtual environment, where the example
script and its notebook (executed by nbconvert on that environment's kernel)
run outside the source tree."""
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys

import pytest

from conftest import SOURCE_DIR

BUILD_DIR = pathlib.Path(os.environ.get("TISSUE_BUILD_DIR", SOURCE_DIR / "build"))

# The sanitizers' runtimes preloaded into every interpreter would also be
# loaded into pip, the build and the kernel; the module built there is not
# the one installed.
pytestmark = pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                                reason="not under the sanitizers: pip and the kernel would run instrumented")


def run(*command, cwd, env=None):
    finished = subprocess.run([str(c) for c in command], cwd=cwd, env=env, capture_output=True, text=True)
    assert finished.returncode == 0, f"{command}:\n{finished.stdout[-2000:]}\n{finished.stderr[-3000:]}"
    return finished.stdout


@pytest.fixture(scope="module")
def environment(tmp_path_factory):
    """A fresh venv (seeing the system's numpy, pandas and Jupyter) with the
    wheel installed; the folder to work in, outside the source tree."""
    pytest.importorskip("build", reason="python3-build is not installed")
    root = tmp_path_factory.mktemp("package")
    plain = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "TISSUE_BUILD_DIR")}
    building = dict(plain, TISSUE_BUILD_DIR=str(BUILD_DIR), TISSUE_SETUP_BUILD_BASE=str(root / "setup"))
    run(sys.executable, "-m", "build", "--wheel", "--no-isolation", "--outdir", root / "dist", SOURCE_DIR,
        cwd=root, env=building)
    wheels = list((root / "dist").glob("tissue-*.whl"))
    assert len(wheels) == 1
    run(sys.executable, "-m", "venv", "--system-site-packages", root / "venv", cwd=root, env=plain)
    python = root / "venv" / "bin" / "python"
    run(python, "-m", "pip", "install", "--no-index", "--no-deps", wheels[0], cwd=root, env=plain)
    work = root / "work"
    work.mkdir()
    return python, work, dict(plain, MPLBACKEND="Agg")


def test_the_installed_package_is_the_one_imported(environment):
    python, work, env = environment
    where = run(python, "-c", "import tissue, tissue._tissue as t; print(tissue.__file__); print(t.__file__);"
                "print(tissue.__version__)", cwd=work, env=env).split()
    venv = python.parent.parent
    assert all(pathlib.Path(p).is_relative_to(venv) for p in where[:2])
    assert not pathlib.Path(where[1]).is_relative_to(SOURCE_DIR)
    assert (pathlib.Path(where[0]).parent / "py.typed").exists()


def test_the_example_and_its_notebook_run_in_the_environment(environment):
    python, work, env = environment
    for name in ("threshold_scan.py", "threshold_scan.ipynb"):
        shutil.copy(SOURCE_DIR / "examples" / name, work / name)
    printed = run(python, "threshold_scan.py", cwd=work, env=env)
    assert len(re.findall(r"TPwnt = \S+: fit", printed)) == 4
    # The notebook on a kernel of the environment's interpreter (the
    # system's kernel would not find the package).
    run(python, "-m", "ipykernel", "install", "--sys-prefix", "--name", "tissue-test", cwd=work, env=env)
    run(python, "-m", "nbconvert", "--to", "notebook", "--execute", "--ExecutePreprocessor.kernel_name=tissue-test",
        "--ExecutePreprocessor.timeout=600", "--output", "executed.ipynb", "threshold_scan.ipynb", cwd=work, env=env)
    executed = json.loads((work / "executed.ipynb").read_text())
    outputs = [o for cell in executed["cells"] if cell["cell_type"] == "code" for o in cell["outputs"]]
    assert not [o for o in outputs if o["output_type"] == "error"]
    text = "".join("".join(o.get("text", "")) for o in outputs if o["output_type"] == "stream")
    assert re.findall(r"TPwnt = (\S+): fit", text) == re.findall(r"TPwnt = (\S+): fit", printed)
    assert (work / "threshold_scan.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_cmake_install_puts_the_package_where_python_imports_it(tmp_path):
    run("cmake", "--install", BUILD_DIR, "--prefix", tmp_path / "prefix", cwd=tmp_path)
    # Wherever under the prefix the build chose (its interpreter's folder).
    packages = list((tmp_path / "prefix").rglob("tissue/__init__.py"))
    assert len(packages) == 1
    installed = packages[0].parent.parent
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(installed)
    where = run(sys.executable, "-c", "import tissue; print(tissue.__file__); print(repr(tissue.Cylinder({'end_time': 1})))",
                cwd=tmp_path, env=env).splitlines()
    assert pathlib.Path(where[0]) == installed / "tissue" / "__init__.py"
    assert where[1].startswith("<tissue.Cylinder t=0.0/1 h, ")
    assert {p.name for p in (installed / "tissue").iterdir()} >= {"py.typed", "_tissue.pyi", "_frames.py"}


def test_the_notebook_finds_the_build_in_a_source_tree(tmp_path):
    # Jupyter starts the kernel in examples/; with nothing installed and no
    # PYTHONPATH, the notebook takes the copy in the tree's build/python.
    (tmp_path / "examples").mkdir()
    (tmp_path / "build").mkdir()
    (tmp_path / "build" / "python").symlink_to(BUILD_DIR / "python", target_is_directory=True)
    shutil.copy(SOURCE_DIR / "examples" / "threshold_scan.ipynb", tmp_path / "examples")
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["MPLBACKEND"] = "Agg"
    run("/usr/bin/python3", "-m", "nbconvert", "--to", "notebook", "--execute", "--ExecutePreprocessor.timeout=600",
        "--output", "executed.ipynb", "threshold_scan.ipynb", cwd=tmp_path / "examples", env=env)
    executed = json.loads((tmp_path / "examples" / "executed.ipynb").read_text())
    outputs = [o for cell in executed["cells"] if cell["cell_type"] == "code" for o in cell["outputs"]]
    assert not [o for o in outputs if o["output_type"] == "error"], outputs
    text = "".join("".join(o.get("text", "")) for o in outputs if o["output_type"] == "stream")
    assert len(re.findall(r"TPwnt = \S+: fit", text)) == 4
