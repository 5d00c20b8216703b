import os
import pathlib
import shutil

import pytest

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def data_dir() -> pathlib.Path:
    # The environment first, then the folder the build was configured with, then the default beside it.
    default = os.environ.get("IFC_DEFAULT_DATA_DIR") or REPOSITORY.parent / "shared" / "data"
    folder = pathlib.Path(os.environ.get("IFC_DATA_DIR") or default)
    if not (folder / "express" / "IFC4.exp").is_file():
        if os.environ.get("IFC_REQUIRE_DATA"):
            pytest.fail(f"corpus not found at {folder}")
        pytest.skip(f"corpus not found at {folder}")
    return folder


@pytest.fixture(scope="session")
def ifcpset() -> str:
    tool = os.environ.get("IFCPSET") or shutil.which("ifcpset")
    if not tool:
        pytest.skip("ifcpset not found (set IFCPSET)")
    return tool
