"""Builds the package's compiled module with CMake (pyproject.toml has the
rest). The module is built in a CMake build folder of its own under the
setuptools build folder, or in the one TISSUE_BUILD_DIR names (an existing
Release build, whose module is then only brought up to date)."""
import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    return re.search(r"project\(\w+ VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, extension):
        build = pathlib.Path(os.environ.get("TISSUE_BUILD_DIR") or pathlib.Path(self.build_temp).resolve() / "cmake")
        if not (build / "CMakeCache.txt").exists():
            subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                            f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "tissue", "--parallel", str(os.cpu_count() or 1)],
                       check=True)
        built = sorted((build / "python" / "tissue").glob("_tissue*.so"))
        if not built:
            sys.exit(f"no compiled module in {build / 'python' / 'tissue'}")
        target = pathlib.Path(self.get_ext_fullpath(extension.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


# setuptools' own files go beside the CMake build, not into the source
# folder (TISSUE_SETUP_BUILD_BASE: elsewhere).
base = pathlib.Path(os.environ.get("TISSUE_SETUP_BUILD_BASE") or ROOT / "build" / "setuptools")
base.mkdir(parents=True, exist_ok=True)
setup(
    version=project_version(),
    packages=["tissue"],
    package_dir={"tissue": "python/tissue"},
    package_data={"tissue": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("tissue._tissue", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": str(base)}, "egg_info": {"egg_base": str(base)}},
    zip_safe=False,
)
