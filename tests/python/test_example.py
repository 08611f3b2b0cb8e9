"""The example: the notebook is the script, cell by cell, and the script
runs its scan and draws its picture."""
import json
import os
import re
import struct
import subprocess
import sys
import tempfile

from conftest import SOURCE_DIR

SCRIPT = SOURCE_DIR / "examples" / "threshold_scan.py"
NOTEBOOK = SOURCE_DIR / "examples" / "threshold_scan.ipynb"


def test_the_notebook_is_the_script_cell_by_cell():
    notebook = json.loads(NOTEBOOK.read_text())
    assert notebook["nbformat"] == 4 and notebook["nbformat_minor"] >= 4
    assert notebook["metadata"]["kernelspec"]["language"] == "python"
    ids = [cell["id"] for cell in notebook["cells"]]
    assert len(set(ids)) == len(ids) and all(re.fullmatch(r"[A-Za-z0-9_-]{1,64}", i) for i in ids)
    for cell in notebook["cells"]:
        assert cell["cell_type"] in ("markdown", "code") and cell["metadata"] == {}
        assert all(isinstance(line, str) for line in cell["source"])
        if cell["cell_type"] == "code":
            assert cell["outputs"] == [] and cell["execution_count"] is None
    code = ["".join(cell["source"]) for cell in notebook["cells"] if cell["cell_type"] == "code"]
    script_cells = [chunk.strip("\n") for chunk in SCRIPT.read_text().split("\n# %%\n")[1:]]
    assert code == script_cells and len(code) >= 3


def test_the_script_scans_draws_and_cleans_up(tmp_path):
    # Its temporary folders go to one of the test's own, which must be empty
    # after it; that one is removed at the end, whatever the outcome.
    with tempfile.TemporaryDirectory(prefix="tissue-example-") as temporary:
        environment = dict(os.environ, MPLBACKEND="Agg", TMPDIR=temporary)
        finished = subprocess.run([sys.executable, str(SCRIPT)], cwd=tmp_path, env=environment,
                                  capture_output=True, text=True)
        assert finished.returncode == 0, finished.stderr[-2000:]
        assert os.listdir(temporary) == []
    fits = {float(a): float(b) for a, b in re.findall(r"TPwnt = (\S+): fit +(\S+)", finished.stdout)}
    assert sorted(fits) == [0.6, 0.7, 0.8, 0.9]
    # The default threshold is the reference run's own.
    assert min(fits, key=fits.get) == 0.8
    picture = (tmp_path / "threshold_scan.png").read_bytes()
    assert picture[:8] == b"\x89PNG\r\n\x1a\n"
    width, height = struct.unpack(">II", picture[16:24])
    assert (width, height) == (1280, 320)
