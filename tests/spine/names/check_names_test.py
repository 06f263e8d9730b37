#!/usr/bin/env python3
"""scripts/check-names on the planted header: it reports exactly the lines whose
comment ends in "flagged", each as file:line, and fails."""
import os
import re
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
script = os.path.join(here, '..', '..', '..', 'scripts', 'check-names')
header = os.path.join('src', 'Velox', 'core', 'VPlants.h')

with open(os.path.join(here, header)) as f:
    expected = {f'{header}:{n}' for n, line in enumerate(f, 1) if line.rstrip().endswith('flagged')}
run = subprocess.run([sys.executable, script, here], capture_output=True, text=True)
reported = set(re.findall(r'^(\S+:\d+): ', run.stdout, re.M))

failures = []
if run.returncode != 1:
    failures.append(f'exit status {run.returncode}, not 1')
failures += [f'not reported: {line}' for line in sorted(expected - reported)]
failures += [f'reported wrongly: {line}' for line in sorted(reported - expected)]
for failure in failures:
    print(failure)
if failures:
    print(run.stdout + run.stderr)
sys.exit(1 if failures else 0)
