#!/usr/bin/env python3
"""A writable FUSE file system that passes every call through to a backing folder and, in
its bad modes, gives back other bytes than it was given, as a failing or fake drive does:

  honest         every byte as written
  fake-capacity  every byte at or past --offset (the limit) of a file reads as zero, while
                 writes and sizes are as normal: a stick that claims more than it keeps
  flip-bit       the byte at --offset of every file that long reads with its lowest bit
                 flipped

Writes always reach the backing folder as given, so the folder shows what the drive was
told, and the mount what it gives back.

It counts the read calls it serves and their bytes, per file: under the file's path from
the drive's root ("Bak/a.txt.bck"), carried along when the file is renamed or linked under
another name, kept under its last name when it is removed, and dropped when another file
takes that name. So the reads of a copy made under a temporary name and renamed over its
target count for the target. The counts are written, before each read is
answered, to counts.json in the control folder: {"Bak/a.txt.bck": {"calls": 2, "bytes": 65536}}.
A test that makes the file `reset` there has the counts set to nothing; the file is removed
once they are.

Nothing here keeps pages in the kernel longer than FUSE does by default (no kernel_cache, no
auto_cache, no direct_io): a reader that drops a file's pages reads it from here again.
"""

import errno
import json
import os
import sys
import threading
import time

from fuse_support import FuseOSError, Operations, serve  # noqa: E402

POLL_SECONDS = 0.01
MODES = ("honest", "fake-capacity", "flip-bit")
# What open passes on to the backing file: how it is opened, and how its writes are synced.
OPEN_FLAGS = os.O_ACCMODE | os.O_TRUNC | os.O_SYNC | os.O_DSYNC


def alter(mode, at, data, offset):
    """The bytes the drive gives back for data read from offset on."""
    end = offset + len(data)
    if mode == "fake-capacity" and end > at:
        keep = max(0, at - offset)
        return data[:keep] + bytes(len(data) - keep)
    if mode == "flip-bit" and offset <= at < end:
        flipped = bytearray(data)
        flipped[at - offset] ^= 1
        return bytes(flipped)
    return data


def below(path, folder):
    """Whether path is folder or lies below it."""
    return path == folder or path.startswith(folder + "/")


class Counts:
    """The reads served per file, under the file's name, and the control folder they are told
    through. A file is known by its inode in the backing folder, so its counts follow it
    whatever renames or links it (Qt, for one, renames on FUSE by a link and an unlink)."""

    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.Lock()
        self.served = {}  # inode: {"calls": n, "bytes": n}
        self.names = {}  # inode: its name from the root, as last given
        with self.lock:
            self.write()

    def path(self, name):
        return os.path.join(self.folder, name)

    def write(self):
        counts = {self.names[inode]: entry for inode, entry in self.served.items()
                  if inode in self.names}
        # Written whole under another name first, so a reader never sees half of it.
        partial = self.path("counts.json.partial")
        with open(partial, "w") as out:
            json.dump(counts, out, sort_keys=True)
        os.replace(partial, self.path("counts.json"))

    def forget_below(self, name, keep):
        """What stood under name (or below it), but for the inodes kept, is gone: its counts
        go with it."""
        for inode in [inode for inode, other in self.names.items()
                      if below(other, name) and inode not in keep]:
            del self.names[inode]
            self.served.pop(inode, None)

    def named(self, inode, name, new_file=False):
        """The file inode now stands under name; new_file: it was made just now."""
        with self.lock:
            if new_file:
                self.served.pop(inode, None)  # an inode number of a removed file, reused
            if self.names.get(inode) == name:
                return
            self.forget_below(name, {inode})
            self.names[inode] = name
            self.write()

    def renamed(self, old, new):
        """Carries the names of old (a file, or a folder and what it holds) to new."""
        with self.lock:
            moved = {inode for inode, name in self.names.items() if below(name, old)}
            self.forget_below(new, moved)
            for inode in moved:
                self.names[inode] = new + self.names[inode][len(old):]
            self.write()

    def count(self, inode, name, served):
        with self.lock:
            self.names.setdefault(inode, name)
            entry = self.served.setdefault(inode, {"calls": 0, "bytes": 0})
            entry["calls"] += 1
            entry["bytes"] += served
            self.write()

    def watch(self):
        """Resets the counts when the test asks."""
        reset = self.path("reset")
        while True:
            if os.path.exists(reset):
                with self.lock:
                    self.served = {}
                    self.write()
                os.remove(reset)
            time.sleep(POLL_SECONDS)


class BadDrive(Operations):
    use_ns = True
    # A file removed while it is open is still read and written through its handle, which
    # then comes without a path.
    flag_nullpath_ok = True
    # No extended attributes: the kernel then answers ENOTSUP at once, without a call here
    # for each write.
    getxattr = None
    setxattr = None
    listxattr = None
    removexattr = None

    def __init__(self, args):
        self.root = os.path.realpath(args.backing)
        self.mode = args.mode
        self.at = args.offset
        self.counts = Counts(args.control)
        # The inode of each open file's backing file, for reads that come without a path.
        self.inodes = {}
        self.inodes_lock = threading.Lock()

    def real(self, path):
        return self.root + path

    def opened(self, path, fd, new_file=False):
        inode = os.fstat(fd).st_ino
        with self.inodes_lock:
            self.inodes[fd] = inode
        self.counts.named(inode, path.lstrip("/"), new_file)
        return fd

    # Files and folders.

    def getattr(self, path, fh=None):
        with self.inodes_lock:
            by_handle = fh is not None and fh in self.inodes
        info = os.fstat(fh) if by_handle else os.lstat(self.real(path))
        attributes = {key: getattr(info, key)
                      for key in ("st_mode", "st_nlink", "st_size", "st_uid", "st_gid",
                                  "st_rdev", "st_blocks", "st_blksize")}
        attributes.update(st_atime=info.st_atime_ns, st_mtime=info.st_mtime_ns,
                          st_ctime=info.st_ctime_ns)
        return attributes

    def access(self, path, amode):
        if not os.access(self.real(path), amode, follow_symlinks=False):
            raise FuseOSError(errno.EACCES)

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self.real(path))

    def readlink(self, path):
        return os.readlink(self.real(path))

    def mknod(self, path, mode, dev):
        os.mknod(self.real(path), mode, dev)

    def mkdir(self, path, mode):
        os.mkdir(self.real(path), mode)

    def rmdir(self, path):
        os.rmdir(self.real(path))

    def unlink(self, path):
        os.unlink(self.real(path))

    def symlink(self, target, source):
        os.symlink(source, self.real(target))

    def link(self, target, source):
        os.link(self.real(source), self.real(target), follow_symlinks=False)
        self.counts.named(os.lstat(self.real(target)).st_ino, target.lstrip("/"))

    def rename(self, old, new):
        os.rename(self.real(old), self.real(new))
        self.counts.renamed(old.lstrip("/"), new.lstrip("/"))

    def chmod(self, path, mode):
        os.chmod(self.real(path), mode & 0o7777, follow_symlinks=False)

    def chown(self, path, uid, gid):
        os.chown(self.real(path), uid, gid, follow_symlinks=False)

    def utimens(self, path, times=None):
        os.utime(self.real(path), ns=times, follow_symlinks=False)

    def truncate(self, path, length, fh=None):
        if fh is not None:
            os.ftruncate(fh, length)
        else:
            os.truncate(self.real(path), length)

    def statfs(self, path):
        info = os.statvfs(self.real(path))
        return {key: getattr(info, key)
                for key in ("f_bsize", "f_frsize", "f_blocks", "f_bfree", "f_bavail", "f_files",
                            "f_ffree", "f_favail", "f_flag", "f_namemax")}

    def fsyncdir(self, path, datasync, fh):
        if path is None:
            return
        folder = os.open(self.real(path), os.O_RDONLY | os.O_DIRECTORY)
        try:
            os.fsync(folder)
        finally:
            os.close(folder)

    # Open files: each handle is a descriptor of the backing file.

    def create(self, path, mode, fi=None):
        # Readable whatever the caller asked for: the kernel reads through the handle it has.
        return self.opened(path, os.open(self.real(path), os.O_RDWR | os.O_CREAT, mode), True)

    def open(self, path, flags):
        return self.opened(path, os.open(self.real(path), flags & OPEN_FLAGS))

    def read(self, path, size, offset, fh):
        data = alter(self.mode, self.at, os.pread(fh, size, offset), offset)
        with self.inodes_lock:
            inode = self.inodes[fh]
        self.counts.count(inode, path.lstrip("/") if path is not None else "", len(data))
        return data

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def flush(self, path, fh):
        # As closing a descriptor of the backing file would.
        os.close(os.dup(fh))

    def fsync(self, path, datasync, fh):
        if datasync:
            os.fdatasync(fh)
        else:
            os.fsync(fh)

    def release(self, path, fh):
        with self.inodes_lock:
            self.inodes.pop(fh, None)
        os.close(fh)


def add_arguments(parser):
    parser.add_argument("--backing", help="the folder that holds what is written")
    parser.add_argument("--mode", choices=MODES, default="honest")
    parser.add_argument("--offset", type=int, default=65536,
                        help="fake-capacity: the first byte that reads as zero; flip-bit: "
                             "the byte that reads with its lowest bit flipped")


def needed(args):
    if not args.mount_point or not args.backing or not args.control or args.offset < 0:
        return "a mount point, --backing, --control and an --offset of 0 or more are needed"
    return None


def operations_of(args):
    # The kernel has applied the caller's umask to the modes it passes on already.
    os.umask(0)
    operations = BadDrive(args)
    threading.Thread(target=operations.counts.watch, daemon=True).start()
    return operations


def main():
    # hard_remove: a file removed while open goes at once, as on a disk, instead of being
    # hidden under a .fuse_hidden name until it is closed. It is still read and written
    # through its handle; only fstat fails then (ENOENT), as libfuse finds no path for it.
    return serve(__doc__, "the folder of counts.json and reset", add_arguments, needed,
                 operations_of, hard_remove=True, fsname="tarnwick-bad-drive",
                 subtype="baddrive")


if __name__ == "__main__":
    sys.exit(main())
