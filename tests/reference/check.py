#!/usr/bin/env python3
"""Runs the commands of cases.txt with the built quorvane-cli and compares each output with the
line of expected.jsonl: texts, kinds and counts exactly, other numbers to 1e-9 of their size, so
that a change which moves a seeded result fails here and is recorded on purpose.

Usage: check.py QUORVANE-CLI PROJECT-ROOT [--record]
--record writes the outputs of this build as the new expected.jsonl (then review its diff)."""
import json, os, shutil, subprocess, sys, tempfile

here = os.path.dirname(os.path.abspath(__file__))
cli, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
record = '--record' in sys.argv[3:]
cases = [line.split() for line in open(os.path.join(here, 'cases.txt')) if line.strip() and not line.startswith('#')]


def same(got, want, path):
    """The places where got differs from want, as 'path: got != want' texts."""
    if isinstance(want, dict) and isinstance(got, dict):
        keys = sorted(set(want) | set(got))
        return [d for k in keys for d in same(got.get(k, '<missing>'), want.get(k, '<missing>'), f'{path}.{k}')]
    if isinstance(want, list) and isinstance(got, list) and len(want) == len(got):
        return [d for i, (g, w) in enumerate(zip(got, want)) for d in same(g, w, f'{path}[{i}]')]
    if isinstance(want, float) and isinstance(got, (int, float)) and not isinstance(got, bool):
        return [] if abs(got - want) <= 1e-9 * max(1.0, abs(want)) else [f'{path}: {got!r} != {want!r}']
    return [] if got == want else [f'{path}: {got!r} != {want!r}']


work = tempfile.mkdtemp(prefix='quorvane-reference-')
env = dict(os.environ, XDG_CONFIG_HOME=work, QUORVANE_OPTIONS=os.path.join(work, 'SYS'))
outputs, failures = [], 0
try:
    for case in cases:
        if os.path.exists(os.path.join(work, 'SYS')):
            os.remove(os.path.join(work, 'SYS'))  # every case starts from the stored defaults
        p = subprocess.run([cli] + case, capture_output=True, text=True, env=env, cwd=root)
        lines = [json.loads(line) for line in p.stdout.splitlines() if line.strip()]
        outputs.append({'status': p.returncode, 'output': lines})
finally:
    shutil.rmtree(work, ignore_errors=True)

expected_file = os.path.join(here, 'expected.jsonl')
if record:
    with open(expected_file, 'w') as f:
        for out in outputs:
            f.write(json.dumps(out, sort_keys=True, separators=(',', ':')) + '\n')
    print(f'recorded {len(outputs)} results in {expected_file}')
    sys.exit(0)

expected = [json.loads(line) for line in open(expected_file)]
if len(expected) != len(cases):
    print(f'expected.jsonl holds {len(expected)} results for {len(cases)} commands: record them again')
    sys.exit(1)
for case, got, want in zip(cases, outputs, expected):
    differences = same(got, want, '')
    if differences:
        failures += 1
        print('MOVED: quorvane-cli ' + ' '.join(case))
        for d in differences[:12]:
            print('  ' + d)
print(f'{len(cases) - failures} of {len(cases)} seeded results unchanged')
if failures:
    print('If the change is meant, record it: tests/reference/check.py build/bin/quorvane-cli . --record')
sys.exit(1 if failures else 0)
