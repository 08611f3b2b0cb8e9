"""The pandas DataFrames of cells(as_frame=True) and the crypt's profiles.
pandas is imported only when a frame is asked for (it carries no types)."""
from typing import Any, Dict, List

import numpy
from numpy.typing import NDArray


def _pandas() -> Any:
    try:
        import pandas  # type: ignore[import]
    except ImportError as missing:
        raise ImportError("as_frame=True and profiles_frame() need pandas, which is not installed "
                          "(on Debian: apt install python3-pandas)") from missing
    return pandas


def cell_frame(cells: NDArray[numpy.void]) -> Any:
    """A cells() table as a DataFrame: the vectors split into x, y, z and vx,
    vy, vz, the state row into state_0 .. state_17, one row per cell."""
    pandas = _pandas()
    columns: Dict[str, Any] = {}
    for name in cells.dtype.names or ():
        column = cells[name]
        if name in ("position", "velocity"):
            prefix = "" if name == "position" else "v"
            for k, axis in enumerate("xyz"):
                columns[prefix + axis] = column[:, k]
        elif column.ndim == 2:
            for k in range(column.shape[1]):
                columns[f"{name}_{k}"] = column[:, k]
        else:
            columns[name] = column
    return pandas.DataFrame(columns, copy=False)


def profile_frame(profile: NDArray[numpy.float64], box_length: float, names: List[str]) -> Any:
    """A profile (rows x 8) indexed by the height of each slab's middle."""
    pandas = _pandas()
    heights = pandas.Index([(row + 0.5) * box_length for row in range(len(profile))], name="y")
    return pandas.DataFrame(profile, index=heights, columns=pandas.Index(names, name="type"))


def day_mark_frame(frames: Dict[float, Any]) -> Any:
    """The day marks' profile frames (time -> frame) as one frame indexed by (time, y)."""
    pandas = _pandas()
    if not frames:
        empty = pandas.MultiIndex.from_arrays([[], []], names=["time", "y"])
        return pandas.DataFrame(index=empty)
    return pandas.concat(frames, names=["time"])
