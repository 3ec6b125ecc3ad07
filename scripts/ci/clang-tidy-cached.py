#!/usr/bin/env python3
"""scripts/ci/clang-tidy-cached.py BUILD-DIR FILE...: clang-tidy on each file as
it is compiled in BUILD-DIR (its compile_commands.json), the files in parallel.

A file that clang-tidy found clean is not checked again while everything its
result depends on stays the same. That is the key of its entry in the cache
(${XDG_CACHE_HOME:-~/.cache}/sdl-demos/clang-tidy/): clang-tidy's version, the
project's .clang-tidy, the file's compile options and its preprocessed source
(every header it includes, with the line marks naming them), the project's
own folder written relative so that a clone at any place shares the entries.
Only clean results are kept: a file with a finding is checked every time.
Each finding is printed; the exit status is 1 when a file has one, 2 on a
misuse."""

import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import time


def compile_commands(build_dir):
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        return {entry["file"]: entry for entry in json.load(f)}


def preprocessing_command(entry):
    """The file's compile command, made to print its preprocessed source."""
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out = []
    skip = False
    for arg in args:
        if skip:
            skip = False
        elif arg == "-o":
            skip = True
        elif arg != "-c":
            out.append(arg)
    return out + ["-E", "-o", "-"]


def key_of(entry, project, common):
    preprocessed = subprocess.run(preprocessing_command(entry), cwd=entry["directory"],
                                  check=True, capture_output=True).stdout
    key = hashlib.sha256(common)
    for part in (entry["command"] if "command" in entry else " ".join(entry["arguments"])).encode(), preprocessed:
        key.update(part.replace(project.encode() + b"/", b""))
    return key.hexdigest()


def main():
    if len(sys.argv) < 2:
        print(__doc__.split("\n\n")[0], file=sys.stderr)
        return 2
    build_dir = os.path.abspath(sys.argv[1])
    project = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    entries = compile_commands(build_dir)
    files = [os.path.abspath(f) for f in sys.argv[2:]]
    missing = [f for f in files if f not in entries]
    if missing:
        print("not compiled in %s: %s" % (build_dir, " ".join(missing)), file=sys.stderr)
        return 2

    version = subprocess.run(["clang-tidy", "--version"], check=True, capture_output=True).stdout
    with open(os.path.join(project, ".clang-tidy"), "rb") as f:
        common = version + f.read()
    cache = os.path.join(os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")),
                         "sdl-demos", "clang-tidy")
    os.makedirs(cache, exist_ok=True)

    def check(path):
        entry = os.path.join(cache, key_of(entries[path], project, common))
        if os.path.exists(entry):
            os.utime(entry)
            return path, True, None
        run = subprocess.run(["clang-tidy", "-p", build_dir, "--quiet", path],
                             capture_output=True, text=True)
        if run.returncode == 0:
            open(entry, "w", encoding="utf-8").close()
            return path, False, None
        # Less clang-tidy's count of the system headers' warnings it did not show.
        noise = re.compile(r"^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$")
        return path, False, run.stdout + "".join(
            line for line in run.stderr.splitlines(keepends=True) if not noise.match(line.strip()))

    found = 0
    reused = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        for path, cached, findings in pool.map(check, files):
            reused += cached
            if findings is not None:
                found += 1
                print(findings, end="")
    # Entries not used for a month go.
    month_ago = time.time() - 30 * 24 * 3600
    for name in os.listdir(cache):
        if os.path.getmtime(os.path.join(cache, name)) < month_ago:
            os.remove(os.path.join(cache, name))
    print("clang-tidy: %d files, %d found clean before and unchanged, %d with findings"
          % (len(files), reused, found))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
