"""The pandas DataFrames of cells(as_frame=True) and the crypt's profiles.
pandas is imported only when a frame is asked for."""


def _pandas():
    try:
        import pandas
    except ImportError as missing:
        raise ImportError("as_frame=True and profiles_frame() need pandas, which is not installed "
                          "(on Debian: apt install python3-pandas)") from missing
    return pandas


def cell_frame(cells):
    """A cells() table as a DataFrame: the vectors split into x, y, z and vx,
    vy, vz, the state row into state_0 .. state_17, one row per cell."""
    pandas = _pandas()
    columns = {}
    for name in cells.dtype.names:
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


def profile_frame(profile, box_length, names):
    """A profile (rows x 8) indexed by the height of each slab's middle."""
    pandas = _pandas()
    heights = pandas.Index([(row + 0.5) * box_length for row in range(len(profile))], name="y")
    return pandas.DataFrame(profile, index=heights, columns=pandas.Index(names, name="type"))


def day_mark_frame(frames):
    """The day marks' profile frames (time -> frame) as one frame indexed by (time, y)."""
    pandas = _pandas()
    if not frames:
        empty = pandas.MultiIndex.from_arrays([[], []], names=["time", "y"])
        return pandas.DataFrame(index=empty)
    return pandas.concat(frames, names=["time"])
