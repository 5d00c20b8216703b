"""Median wall time of loading a schema through the Python module, in milliseconds.

Usage: python_load.py SCHEMA.exp [repetitions]   (PYTHONPATH names the folder of the module)
"""

import statistics
import sys
import time

import ifcschemapset

path = sys.argv[1]
repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5
ifcschemapset.load_schema(path, assertions=[])  # warm the file cache as the C++ case does
times = []
for _ in range(repetitions):
    start = time.perf_counter()
    schema = ifcschemapset.load_schema(path, assertions=[])
    times.append((time.perf_counter() - start) * 1000.0)
    # Freed outside the timing, as the C++ case frees its schema.
    del schema
print(f"{statistics.median(times):.3f}")
