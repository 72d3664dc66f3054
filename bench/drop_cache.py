#!/usr/bin/env python3
"""Drops the named files, and every file below the named folders, from the page cache.

    drop_cache.py PATH...

Each file gets posix_fadvise(POSIX_FADV_DONTNEED) over its whole length: the kernel lets go
of its clean pages at once. Dirty pages stay (they are only queued for writing), so a
caller syncs first. Only these files are touched: the machine's other caches stay as they
are, and so do the metadata of these files (inodes, folder entries).
"""
import os
import sys


def drop_file(path):
    fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC)
    try:
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def drop_below(folder):
    count = 0
    with os.scandir(folder) as entries:
        for entry in entries:
            # The types come from the folder's listing: no stat per file.
            if entry.is_dir(follow_symlinks=False):
                count += drop_below(entry.path)
            elif entry.is_file(follow_symlinks=False):
                drop_file(entry.path)
                count += 1
    return count


def drop(paths):
    """Drops every regular file among paths and below the folders among them; gives how
    many files it dropped."""
    count = 0
    for path in paths:
        if os.path.isdir(path) and not os.path.islink(path):
            count += drop_below(path)
        elif os.path.isfile(path) and not os.path.islink(path):
            drop_file(path)
            count += 1
    return count


def main():
    if len(sys.argv) < 2:
        print("usage: drop_cache.py PATH...", file=sys.stderr)
        return 2
    drop(sys.argv[1:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
