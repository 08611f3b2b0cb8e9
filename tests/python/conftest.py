"""What the module's tests share: the programs to compare with, and folders
of result files read whole."""
import os
import pathlib
import subprocess

import pytest

BIN_DIR = pathlib.Path(os.environ.get("TISSUE_BIN_DIR", pathlib.Path(__file__).parents[2] / "build" / "bin"))
SOURCE_DIR = pathlib.Path(__file__).parents[2]


def run_program(*arguments, cwd=None, check=True):
    """Runs tissue-run with `arguments`; returns the finished process (text streams)."""
    process = subprocess.run([str(BIN_DIR / "tissue-run"), *map(str, arguments)], cwd=cwd,
                             capture_output=True, text=True)
    if check:
        assert process.returncode == 0, process.stderr[-2000:]
    return process


def program_error(*arguments):
    """The first line tissue-run prints on standard error for arguments it refuses."""
    process = run_program(*arguments, check=False)
    assert process.returncode != 0
    return process.stderr.splitlines()[0]


def folder_files(folder, leave_out=(".tissue.lock",)):
    """Every file of a folder, name -> bytes."""
    folder = pathlib.Path(folder)
    return {p.name: p.read_bytes() for p in sorted(folder.iterdir()) if p.is_file() and p.name not in leave_out}


@pytest.fixture
def program():
    return run_program
