#!/usr/bin/env python3
"""Times the Python module (build/python, or the installed one):

1. The cost of driving a run step by step from Python: a 30-hour crypt run
   by one sim.run() call against the same run by sim.step() in a loop
   (the same steps; medians of --repeats runs each, taken in turn).
2. The cost of sim.cells() at 10^4 and 10^5 cells: monolayers grown on a
   wide flat grid with a short cycle time until they hold that many cells
   (the largest record: 18 caspase-8 values per cell), against a plain copy
   of the same array in numpy, against one time step of that tissue, and
   cells(as_frame=True) (pandas) where the module has it.

usage: PYTHONPATH=build/python python3 bench/python-driving.py [--repeats N] [--largest N] [--threads N]
Growing the 10^5 cells takes a few minutes; the monolayers' own output is
sent to /dev/null.
"""
import argparse
import contextlib
import os
import statistics
import sys
import time

import tissue


@contextlib.contextmanager
def quiet():
    """The scenarios' progress lines and hourly states go to the C streams."""
    sys.stdout.flush()
    saved = [os.dup(1), os.dup(2)]
    null = os.open(os.devnull, os.O_WRONLY)
    try:
        for fd in (1, 2):
            os.dup2(null, fd)
        yield
    finally:
        sys.stdout.flush()
        for fd, copy in zip((1, 2), saved):
            os.dup2(copy, fd)
            os.close(copy)
        os.close(null)


def median_seconds(action, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def step_overhead(repeats):
    by_run, by_step, steps = [], [], 0
    for _ in range(repeats):
        sim = tissue.Crypt({"end_time": 30})
        start = time.perf_counter()
        sim.run()
        by_run.append(time.perf_counter() - start)
        sim = tissue.Crypt({"end_time": 30})
        start = time.perf_counter()
        while sim.step():
            pass
        by_step.append(time.perf_counter() - start)
        steps = sim.step_count
    run, step = statistics.median(by_run), statistics.median(by_step)
    # A call that takes no step (the run has ended): what every step() call
    # costs besides its step.
    idle = median_seconds(lambda: [sim.step() for _ in range(1000)], repeats) / 1000
    print(f"30-hour crypt, {steps} steps (median of {repeats}):")
    print(f"  sim.run()            {run * 1e3:8.2f} ms   {run / steps * 1e6:6.2f} us/step")
    print(f"  sim.step() loop      {step * 1e3:8.2f} ms   {step / steps * 1e6:6.2f} us/step")
    print(f"  difference           {(step - run) / steps * 1e6:6.2f} us/step;  step loop / run = {step / run:.3f}")
    print(f"  a step() call that takes no step: {idle * 1e6:.2f} us ({idle / (run / steps):.3f} of a step)")


def grown_monolayer(cells, threads):
    with quiet():
        sim = tissue.Monolayer({"end_time": 100, "cycle_time.stem": 1.0, "pressure_threshold": 1e6,
                                "grid": {"x": 160, "y": 160, "z": 1}}, threads=threads)
        while sim.cell_count < cells:
            sim.step()
    return sim


def has_pandas():
    try:
        import pandas  # noqa: F401
    except ImportError:
        return False
    return True


def cells_cost(sizes, repeats, threads):
    print("cells() of a monolayer (each record 184 bytes: the fixed fields and 18 state values):")
    per_cell = {}
    for size in sizes:
        start = time.perf_counter()
        sim = grown_monolayer(size, threads)
        grown = time.perf_counter() - start
        n = sim.cell_count
        table = sim.cells()
        copy = median_seconds(sim.cells, repeats)
        plain = median_seconds(table.copy, repeats)
        frame = median_seconds(lambda: sim.cells(as_frame=True), repeats) if has_pandas() else float("nan")
        with quiet():
            step = median_seconds(sim.step, 3)
        per_cell[size] = copy / n
        print(f"  {n:7d} cells (grown in {grown:5.1f} s): cells() {copy * 1e3:7.3f} ms = {copy / n * 1e9:5.1f} ns/cell, "
              f"{table.nbytes / copy / 1e9:5.2f} GB/s;  numpy copy of it {plain * 1e3:7.3f} ms "
              f"(cells() / copy = {copy / plain:.2f});  one step {step * 1e3:8.2f} ms (cells() / step = {copy / step:.4f});  "
              f"cells(as_frame=True) {frame * 1e3:7.3f} ms")
    if len(sizes) > 1:
        small, large = sizes[0], sizes[-1]
        print(f"  per cell, {large} against {small}: {per_cell[large] / per_cell[small]:.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=7)
    parser.add_argument("--largest", type=int, default=100000)
    parser.add_argument("--threads", type=int, default=4, help="worker threads of the monolayers (default 4)")
    arguments = parser.parse_args()
    step_overhead(arguments.repeats)
    cells_cost(sorted({10000, arguments.largest}), arguments.repeats, arguments.threads)


if __name__ == "__main__":
    main()
