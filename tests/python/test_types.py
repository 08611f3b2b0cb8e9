"""The stubs are the compiled module's: every name, every argument's name
and kind, and the example type-checks against them (mypy --strict)."""
import ast
import os
import re
import subprocess
import sys

import pytest

import tissue
from conftest import SOURCE_DIR

PACKAGE = SOURCE_DIR / "python" / "tissue"
STUBS = PACKAGE / "_tissue.pyi"


def stub_functions():
    """(qualified name, positional argument names, keyword-only names) of every
    function and method of the stubs but the dunder ones."""
    functions = []

    def visit(body, prefix):
        for node in body:
            if isinstance(node, ast.ClassDef):
                visit(node.body, prefix + node.name + ".")
            elif isinstance(node, ast.FunctionDef) and not re.fullmatch(r"__(?!init__)\w+__", node.name):
                decorators = {getattr(d, "id", getattr(d, "attr", None)) for d in node.decorator_list}
                if decorators & {"property", "setter"}:
                    continue
                positional = [a.arg for a in node.args.posonlyargs + node.args.args if a.arg != "self"]
                functions.append((prefix + node.name, positional, [a.arg for a in node.args.kwonlyargs]))

    visit(ast.parse(STUBS.read_text()).body, "")
    return sorted(set((name, tuple(p), tuple(k)) for name, p, k in functions))


def runtime_arguments(qualified):
    """The same from the signature pybind11 writes into the docstring."""
    target = tissue._tissue
    for part in qualified.split("."):
        target = getattr(target, part)
    signature = re.match(r"\w+\((.*)\) -> ", target.__doc__.splitlines()[0]).group(1)
    names, depth, current = [], 0, ""
    for character in signature + ",":
        depth += character in "[(" and 1 or (character in "])" and -1 or 0)
        if character == "," and depth == 0:
            names.append(current.split(":")[0].split("=")[0].strip())
            current = ""
        else:
            current += character
    names = [n for n in names if n and n != "self"]
    star = names.index("*") if "*" in names else len(names)
    return tuple(names[:star]), tuple(names[star + 1:])


@pytest.mark.parametrize("name, positional, keyword", stub_functions(), ids=lambda v: v if isinstance(v, str) else "")
def test_the_stubs_name_the_arguments_the_module_takes(name, positional, keyword):
    assert runtime_arguments(name) == (positional, keyword)


def test_the_packages_files_are_typed():
    assert (PACKAGE / "py.typed").exists()
    public = {n for n in dir(tissue._tissue) if not n.startswith("_")} | {"__version__"}
    assert set(tissue.__all__) == public


mypy = pytest.importorskip("mypy", reason="mypy (python3-mypy) is not installed")


def mypy_run(folder, *arguments):
    # Run in `folder`, where stubtest leaves its cache.
    environment = dict(os.environ, MYPYPATH=os.path.dirname(os.path.dirname(tissue.__file__)))
    return subprocess.run([sys.executable, "-m", *arguments], env=environment, cwd=folder, capture_output=True,
                          text=True)


def test_stubtest_finds_the_stubs_and_the_module_alike(tmp_path):
    checked = mypy_run(tmp_path, "mypy.stubtest", "tissue", "--allowlist", str(SOURCE_DIR / "tests/python/stubtest-allowlist.txt"))
    assert checked.returncode == 0, checked.stdout[-3000:] + checked.stderr[-2000:]


def test_the_example_passes_mypy_strict(tmp_path):
    checked = mypy_run(tmp_path, "mypy", "--strict", "--cache-dir", os.devnull, str(SOURCE_DIR / "examples" / "threshold_scan.py"))
    assert checked.returncode == 0, checked.stdout[-3000:]
