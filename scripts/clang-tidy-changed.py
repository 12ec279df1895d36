#!/usr/bin/env python3
"""Runs clang-tidy over each translation unit of a built tree whose inputs changed since it last passed.

  clang-tidy-changed.py BUILD_DIR TOP_DIR FILE_REGEX

A unit's inputs are its compile command, its source, every header the compiler read for it (the build's
own dependency record), the tree's .clang-tidy files and clang-tidy's version. A unit that passed with the
same inputs before is not checked again: its result would be the same. Passes are remembered in
$XDG_CACHE_HOME/repbreak/clang-tidy (default ~/.cache). Findings fail the run and are printed.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
from pathlib import Path


def header_dependencies(build):
    """Object path (as ninja names it) -> the files the compiler read for it."""
    out = subprocess.run(["ninja", "-C", str(build), "-t", "deps"], check=True, capture_output=True,
                         text=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if line and not line.startswith(" "):
            current = line.split(":", 1)[0] if "(VALID)" in line else None
            if current:
                deps[current] = []
        elif line.strip() and current:
            deps[current].append(line.strip())
    return deps


def configs(top):
    """The tree's .clang-tidy files, outside the build folder."""
    found = []
    for folder, subfolders, files in os.walk(top):
        subfolders[:] = [d for d in subfolders if d != ".git" and Path(folder, d) != top / "build"]
        if ".clang-tidy" in files:
            found.append(Path(folder) / ".clang-tidy")
    return sorted(found)


def object_of(command):
    words = shlex.split(command)
    return words[words.index("-o") + 1] if "-o" in words else None


class Fingerprints:
    def __init__(self, build, top):
        self.build, self.top, self.known = build, top, {}

    def of_file(self, name):
        """A line naming the file (inside the tree relative to it, so that another clone shares the same
        passes) and its content's hash."""
        if name not in self.known:
            path = os.path.normpath(os.path.join(self.build, name))
            with open(path, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            self.known[name] = f"{path.replace(str(self.top), '<top>')}\0{digest}\n".encode()
        return self.known[name]

    def of_unit(self, common, entry, deps):
        h = hashlib.sha256(common)
        h.update(entry["command"].replace(str(self.top), "<top>").encode())
        for name in sorted(set(deps) | {entry["file"]}):
            h.update(self.of_file(name))
        return h.hexdigest()


def tidy(build, entry):
    result = subprocess.run(["clang-tidy", "-p", str(build), "-quiet", "--extra-arg=-Wno-unknown-warning-option",
                             entry["file"]], capture_output=True, text=True)
    output = result.stdout + result.stderr
    passed = result.returncode == 0 and not re.search(r"(warning|error):", output)
    return passed, output


def main():
    build, top, pattern = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve(), re.compile(sys.argv[3])
    cache = Path(os.environ.get("XDG_CACHE_HOME", Path.home() / ".cache")) / "repbreak" / "clang-tidy"
    try:
        cache.mkdir(parents=True, exist_ok=True)
    except OSError:
        cache = None  # nowhere to remember passes: every unit is checked
    version = subprocess.run(["clang-tidy", "--version"], check=True, capture_output=True).stdout
    # Folders refine the top configuration with their own: a change to any of them checks every unit again.
    common = version + b"".join(str(p.relative_to(top)).encode() + b"\0" + p.read_bytes() for p in configs(top))
    units = [e for e in json.loads((build / "compile_commands.json").read_text()) if pattern.search(e["file"])]
    deps = header_dependencies(build)
    prints = Fingerprints(build, top)

    pending = []
    for entry in units:
        obj = object_of(entry["command"])
        key = prints.of_unit(common, entry, deps[obj]) if obj in deps else None
        if key is None or cache is None or not (cache / key).exists():
            pending.append((entry, key))

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(os.sched_getaffinity(0))) as pool:
        runs = {pool.submit(tidy, build, entry): (entry, key) for entry, key in pending}
        for run in concurrent.futures.as_completed(runs):
            entry, key = runs[run]
            passed, output = run.result()
            if passed:
                if key and cache:
                    (cache / key).touch()
            else:
                failed += 1
                print(f"clang-tidy: {entry['file']}\n{output}", file=sys.stderr)
    unknown = [entry["file"] for entry, key in pending if key is None]
    if unknown:
        print(f"clang-tidy: no build record of {', '.join(unknown)}: checked each time")
    print(f"clang-tidy: {len(pending)} of {len(units)} files checked ({len(units) - len(pending)} unchanged "
          f"since they passed), {failed} with findings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
