#!/usr/bin/env python3
"""Writes the benchmark's source trees and file lists below one folder.

    make_data.py ROOT [--big-mib N]

ROOT/src/tree     20,000 files of 4 KiB in 200 folders
ROOT/src/flat20k  20,000 files of 4 KiB in one folder
ROOT/src/flat10k  10,000 files of 4 KiB in one folder
ROOT/src/big      one file of N MiB (1024 unless given; 0 leaves it out)
ROOT/src/net      1,000 files of 4 KiB in 5 folders (copied onto a network drive)
ROOT/src/lat      200 files of 4 KiB in one folder (copied onto a network drive with latency)
ROOT/src/lat8     200 files of 4 KiB in 8 folders (the same, as a tree of folders)
ROOT/src/sparse   one file of 1 GiB that holds 1 MiB of data, the rest holes
ROOT/lists/NAME.txt  the files of each tree, one drive path a line, with drive c: standing
                     for ROOT/src
"""
import argparse
import os

FILE_SIZE = 4096
CHUNK = 1 << 20
SPARSE_SIZE = 1 << 30
SPARSE_PIECE = 256 << 10


def write_small(path, index, block):
    # Every file differs in its first bytes, so no file system can share their blocks.
    head = b"%016d" % index
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        os.write(fd, head + block[len(head):])
    finally:
        os.close(fd)


def make_tree(src, name, folders, per_folder, block, lists):
    lines = []
    index = 0
    for f in range(folders):
        rel = [name] if folders == 1 else [name, "d%03d" % f]
        folder = os.path.join(src, *rel)
        os.makedirs(folder, exist_ok=True)
        for _ in range(per_folder):
            file_name = "f%05d.dat" % index
            write_small(os.path.join(folder, file_name), index, block)
            lines.append("c:\\" + "\\".join(rel + [file_name]))
            index += 1
    with open(os.path.join(lists, name + ".txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


def make_big(src, mib, lists):
    folder = os.path.join(src, "big")
    os.makedirs(folder, exist_ok=True)
    chunk = bytearray(os.urandom(CHUNK))
    with open(os.path.join(folder, "big.dat"), "wb") as out:
        for i in range(mib):
            chunk[:8] = i.to_bytes(8, "little")
            out.write(chunk)
    with open(os.path.join(lists, "big.txt"), "w") as out:
        out.write("c:\\big\\big.dat\n")


def make_sparse(src, lists):
    """256 KiB of data at each of four offsets spread over 1 GiB; the rest are holes (on a
    file system that has them)."""
    folder = os.path.join(src, "sparse")
    os.makedirs(folder, exist_ok=True)
    size, piece = SPARSE_SIZE, SPARSE_PIECE
    fd = os.open(os.path.join(folder, "sparse.dat"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        os.truncate(fd, size)
        for offset in (0, size // 3 // CHUNK * CHUNK, 2 * size // 3 // CHUNK * CHUNK,
                       size - piece):
            os.pwrite(fd, os.urandom(piece), offset)
    finally:
        os.close(fd)
    with open(os.path.join(lists, "sparse.txt"), "w") as out:
        out.write("c:\\sparse\\sparse.dat\n")


def write_all(root, big_mib=1024):
    src = os.path.join(root, "src")
    lists = os.path.join(root, "lists")
    os.makedirs(src, exist_ok=True)
    os.makedirs(lists, exist_ok=True)
    block = os.urandom(FILE_SIZE)
    layouts = {"tree": (200, 100), "flat20k": (1, 20000), "flat10k": (1, 10000),
               "net": (5, 200), "lat": (1, 200), "lat8": (8, 25)}
    for name, (folders, per_folder) in layouts.items():
        make_tree(src, name, folders, per_folder, block, lists)
    make_sparse(src, lists)
    if big_mib > 0:
        make_big(src, big_mib, lists)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--big-mib", type=int, default=1024)
    args = parser.parse_args()
    write_all(args.root, args.big_mib)


if __name__ == "__main__":
    main()
