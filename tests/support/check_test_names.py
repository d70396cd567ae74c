#!/usr/bin/env python3
"""Every test of a build folder has a short, readable name.

    check_test_names.py <ctest> <build folder>

GoogleTest names a parameterised case with its parameter as printed, and a parameter type
without a PrintTo is printed as its raw bytes ("48-byte object <9D-00 ...>"): names that
change from build to build, that no one can read or pick with -R, and that widen every line
of ctest's report, which pads each line to the longest name.

Longest name allowed: 200 characters. The longest readable name today is 161 characters, a
long test name whose parameter comes twice (as the name's last part and again as
"# GetParam() = ..."); a parameter printed as bytes takes three characters a byte, so that
even a 16-byte one makes a typical name too long while a readable name keeps some room.
"""
import json
import pathlib
import shutil
import subprocess
import sys
import tempfile

LONGEST = 200


def faults(name):
    if "-byte object <" in name:
        yield "a parameter printed as its raw bytes (give its type a PrintTo)"
    if not name.isprintable():
        yield "characters that do not print"
    if len(name) > LONGEST:
        yield f"{len(name)} characters, more than {LONGEST}"


def main():
    ctest, build = sys.argv[1:3]
    # ctest lists from copies of the folder's test files, so that this listing, run inside a
    # whole run of the suite, does not write over that run's Testing/Temporary/LastTest.log.
    with tempfile.TemporaryDirectory() as scratch:
        for testfile in pathlib.Path(build).rglob("CTestTestfile.cmake"):
            copy = pathlib.Path(scratch) / testfile.relative_to(build)
            copy.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(testfile, copy)
        listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=scratch, stdin=subprocess.DEVNULL,
                                 capture_output=True, check=True, timeout=300)
    # Bytes that are no UTF-8 become lone surrogates, which do not print.
    names = [test["name"] for test in json.loads(listing.stdout.decode("utf-8", "surrogateescape"))["tests"]]
    if not names:
        sys.exit(f"ctest listed no tests in {build}")
    bad = {name: found for name in names if (found := list(faults(name)))}
    for name, found in bad.items():
        print(f"{ascii(name)}: {'; '.join(found)}")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
