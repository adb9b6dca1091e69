#!/usr/bin/env python3
"""Checks that the application's folders depend in one direction only.

app/ has three layers:
  base/                 what every capability shares (strings, keys, undo targets, behaviours, the
                        deck window's protocol, the registries the shell fills)
  web/, speech/         services the capabilities share; web and speech depend only on base
  editor/, study/, ...  capabilities: each depends on base, the services and the libraries below app/,
                        never on another capability or on the shell
  shell/, tools/, main.cpp
                        the composition root: it may use everything

Headers are included by bare name (every app folder is on the include path), so an include is
resolved to the folder that holds a file of that name. Test sources (tests/ folders) drive whole
deck windows and are not checked.

  scripts/check-app-layers.py [--counts] [app folder]

With --counts it prints the number of includes from folder to folder. It exits with 1 and names each
include that runs the wrong way.
"""
import collections
import os
import re
import sys

BASE = {'base'}
SERVICES = {'web', 'speech'}
TOP = {'shell', 'tools', '(main)'}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def allowed(source, target):
    if source == target or source in TOP:
        return True
    if source in BASE:
        return False
    if source in SERVICES:
        return target in BASE
    # A capability.
    return target in BASE or target in SERVICES


def main(argv):
    counts_only = '--counts' in argv
    args = [a for a in argv if a != '--counts']
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'app')
    root = os.path.normpath(root)

    folder_of_name = {}
    sources = []
    for directory, subdirectories, names in os.walk(root):
        subdirectories[:] = sorted(d for d in subdirectories if d != 'tests')
        relative = os.path.relpath(directory, root)
        folder = '(main)' if relative == '.' else relative.split(os.sep)[0]
        for name in sorted(names):
            if not name.endswith(('.h', '.cpp')):
                continue
            if name in folder_of_name and folder_of_name[name] != folder:
                print(f'{name} is in both app/{folder_of_name[name]} and app/{folder}', file=sys.stderr)
                return 1
            folder_of_name[name] = folder
            sources.append((os.path.join(directory, name), folder))

    counts = collections.Counter()
    wrong = []
    for path, folder in sources:
        with open(path, encoding='utf-8') as source:
            text = source.read()
        for included in INCLUDE.findall(text):
            target = folder_of_name.get(os.path.basename(included))
            if target is None or target == folder:
                continue
            counts[(folder, target)] += 1
            if not allowed(folder, target):
                wrong.append(f'{os.path.relpath(path, root)} includes {included} (app/{target})')

    if counts_only:
        for (source, target), number in sorted(counts.items()):
            print(f'{source} -> {target}: {number}')
    for line in wrong:
        print(f'wrong direction: {line}', file=sys.stderr)
    if wrong:
        print(f'{len(wrong)} includes run against the layers of app/ (see scripts/check-app-layers.py)',
              file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
