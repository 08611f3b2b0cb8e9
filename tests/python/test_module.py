"""The module itself: what it links and which version it is."""
import re
import subprocess

import tissue
from conftest import run_program


def test_the_module_needs_no_graphics_stack():
    libraries = subprocess.run(["ldd", tissue._tissue.__file__], capture_output=True, text=True, check=True).stdout
    assert "libgsl" in libraries
    assert not re.search(r"libQt|libGL|libglut", libraries)


def test_the_version_is_the_programs():
    assert run_program("--version").stdout.split()[-1] == tissue.__version__
