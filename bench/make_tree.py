#!/usr/bin/env python3
"""Writes an installation-like tree for the removal benchmark: 20 module folders of 24
part folders each (500 folders), ten files in every folder (5,000 files) of 0 to 900
bytes. The first file of each folder is read-only, as installers leave some files."""
import os
import sys

MODULES, PARTS, FILES = 20, 24, 10


def write_files(folder):
    for index in range(FILES):
        path = os.path.join(folder, "File%d.dat" % index)
        with open(path, "w") as out:
            out.write("x" * (index * 100))
        if index == 0:
            os.chmod(path, 0o444)  # Wine reports a file without write bits as read-only


def main(root):
    for module in range(MODULES):
        module_folder = os.path.join(root, "Module%02d" % module)
        os.makedirs(module_folder)
        write_files(module_folder)
        for part in range(PARTS):
            part_folder = os.path.join(module_folder, "Part%02d" % part)
            os.makedirs(part_folder)
            write_files(part_folder)


if __name__ == "__main__":
    main(sys.argv[1])
