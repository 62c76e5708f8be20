#!/usr/bin/python3
"""Produces every shipped .xls template from its description in defs/.

Usage: /usr/bin/python3 templates/build.py [output folder]
The default output folder is src/resources/templates. Run it after changing a description
and commit the produced files with it.
"""

import importlib
import os
import pkgutil
import sys

sys.dont_write_bytecode = True  # keep the source folder free of caches

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import defs  # noqa: E402


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        HERE, os.pardir, "src", "resources", "templates")
    os.makedirs(out, exist_ok=True)
    for info in sorted(pkgutil.iter_modules(defs.__path__), key=lambda m: m.name):
        module = importlib.import_module("defs." + info.name)
        book = module.build()
        path = os.path.join(out, module.FILE)
        book.save(path)
        print(os.path.normpath(path))


if __name__ == "__main__":
    main()
