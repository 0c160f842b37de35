"""Builds the tarvona package: CMake builds the extension module tarvona._core
from the source tree one folder up (nothing is downloaded). When
TARVONA_BUILD_DIR names a CMake build tree of that source (configured with
pybind11 found), the module is built there, reusing its compiled libraries."""

import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.realpath(__file__))
SOURCE = os.environ.get("TARVONA_SOURCE_DIR", os.path.dirname(HERE))


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, extension):
        build_dir = os.environ.get("TARVONA_BUILD_DIR")
        if build_dir:
            build_dir = os.path.abspath(build_dir)
        else:
            build_dir = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        os.makedirs(build_dir, exist_ok=True)
        settings = [f"-DPython3_EXECUTABLE={sys.executable}"]
        if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
            settings += ["-DCMAKE_BUILD_TYPE=Release", "-DTARVONA_TESTS=OFF"]
            if shutil.which("ccache"):
                settings.append("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
        subprocess.run(["cmake", "-S", SOURCE, "-B", build_dir, *settings], check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "2")
        subprocess.run(["cmake", "--build", build_dir, "--target", "tarvona_python", "-j", jobs], check=True)
        built = [name for name in os.listdir(build_dir) if name.startswith("_core.") and name.endswith(".so")]
        if not built:
            raise RuntimeError(f"CMake built no _core module in {build_dir} (is pybind11-dev installed?)")
        target = self.get_ext_fullpath(extension.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(build_dir, built[0]), target)


# The package's metadata (name, version, requirements) is in pyproject.toml;
# this file only builds the extension module.
setup(
    ext_modules=[CMakeExtension("tarvona._core")],
    cmdclass={"build_ext": CMakeBuild},
)
