"""The build of the package's extension bcross._bcross by CMake: the
project is configured in a directory of its own (build-wheel/ beside the
sources, or BCROSS_WHEEL_BUILD_DIR) with the interpreter that runs this
build, only the module's target is built, and the version is the project's
(CMakeLists.txt). CMAKE_BUILD_PARALLEL_LEVEL limits the jobs; CMAKE_ARGS adds
arguments to the configuration."""

import os
import re
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

TOP = Path(__file__).resolve().parent


def project_version():
    text = (TOP / "CMakeLists.txt").read_text()
    return re.search(r"project\(bcross\s+VERSION\s+([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(os.environ.get("BCROSS_WHEEL_BUILD_DIR", TOP / "build-wheel"))
        configure = ["cmake", "-S", str(TOP), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     f"-DPython3_EXECUTABLE={sys.executable}", "-DBCROSS_BENCH=OFF",
                     *shlex.split(os.environ.get("CMAKE_ARGS", ""))]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "bcross_python"], check=True)
        built = next((build / "python" / "bcross").glob("_bcross*.so"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(built, target)
        # the stub with the Literals of the table of kinds, over the source's
        shutil.copy2(build / "python" / "bcross" / "__init__.pyi", target.parent / "__init__.pyi")


setup(
    version=project_version(),
    packages=["bcross"],
    package_dir={"bcross": "python/package"},
    package_data={"bcross": ["py.typed", "__init__.pyi"]},
    ext_modules=[Extension("bcross._bcross", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": str(Path("build-wheel") / "setuptools")}},
    zip_safe=False,
)
