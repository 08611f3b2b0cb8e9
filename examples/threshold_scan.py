# A small scan of the crypt's upper WNT threshold TPwnt from Python: each
# crypt is grown to its first day mark (216 h) on a thread of its own (the
# simulations release the GIL, so they run side by side), its type profile
# along the crypt axis is plotted, and its fit against the snapshots of a
# default run is printed. The picture goes to threshold_scan.png.
#
#     python3 examples/threshold_scan.py      (after pip install .; in the source tree, the build's copy)
#
# The same code, cell by cell, is examples/threshold_scan.ipynb; cells are
# separated by "# %%" lines.

# %%
import tempfile
from concurrent.futures import ThreadPoolExecutor

import matplotlib.pyplot as plt  # type: ignore[import]
import numpy
from numpy.typing import NDArray

try:
    import tissue
except ImportError:
    # Not installed: the build's copy, when this runs in the source tree
    # (from its top folder or from examples/, where Jupyter starts the kernel).
    import os
    import sys
    for top in (os.getcwd(), os.path.dirname(os.getcwd())):
        if os.path.isfile(os.path.join(top, "build", "python", "tissue", "__init__.py")):
            sys.path.insert(0, os.path.join(top, "build", "python"))
            break
    import tissue

# %%
# The reference: the four day-mark snapshots of a full crypt of the default
# parameters, written into a temporary folder of their own (removed in the
# last cell, or when Python exits).
reference_folder = tempfile.TemporaryDirectory(prefix="reference-")
reference = reference_folder.name
default = tissue.Crypt()
default.run()
default.write_results(reference)


# %%
# One crypt per threshold, to the first day mark and a few hours past it.
def grow(tpwnt: float) -> tuple[float, NDArray[numpy.float64], float]:
    crypt = tissue.Crypt({"TPwnt": tpwnt, "end_time": 220}, seed=1)
    crypt.run()
    return tpwnt, crypt.profiles[216.0], tissue.fit(crypt.averaged_profile(), reference)


thresholds = [0.6, 0.7, 0.8, 0.9]
with ThreadPoolExecutor(max_workers=len(thresholds)) as pool:
    scan = list(pool.map(grow, thresholds))
for tpwnt, profile, fit in scan:
    print(f"TPwnt = {tpwnt:.1f}: fit {fit:10.3f}")

# %%
# The profiles at 216 h: the fraction of each cell type in each 14-unit slab
# of the crypt axis, the bottom (y = 30) to the mouth (y = 180).
types = {0: "stem", 5: "progenitor", 6: "Delta progenitor", 4: "differentiated", 1: "niche Delta"}
figure, axes = plt.subplots(1, len(scan), figsize=(4 * len(scan), 4), sharey=True)
for ax, (tpwnt, profile, fit) in zip(axes, scan):
    height = [14 * (row + 0.5) for row in range(len(profile))]
    for kind, name in types.items():
        ax.plot(height, profile[:, kind], label=name)
    ax.set_xlim(28, 182)
    ax.set_title(f"TPwnt = {tpwnt:.1f}  (fit {fit:.0f})")
    ax.set_xlabel("height along the crypt axis")
axes[0].set_ylabel("fraction of the cells in the slab")
axes[-1].legend()
figure.tight_layout()
figure.savefig("threshold_scan.png", dpi=80)

# %%
# The reference is not needed any more.
reference_folder.cleanup()
