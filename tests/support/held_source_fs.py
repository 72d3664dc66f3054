#!/usr/bin/env python3
"""A read-only FUSE file system of one file, for tests that must catch a copy in the middle
of a big file: reads that start at or past a given offset wait until the test lets them go,
and reads may be slowed to a given rate.

The file's byte i is (i * 7 + i // 4096) % 251, the pattern that HeldSourceDrive::
expectedBytes gives, so a test can compare a copy without a second file.

The test talks to it through files in the control folder: this writes `held` once a read
first waits at the hold; the test writes `release` to let the reads go on, and `stop` to
end every wait at once before it unmounts.
"""

import errno
import os
import stat
import sys
import threading
import time

from fuse_support import FuseOSError, Operations, serve  # noqa: E402

PAGE = 4096
PRIME = 251
# 7 * 36 = 252, so 36 undoes the factor 7 modulo 251: byte i = (7 * (i + 36 * (i // 4096)))
# % 251, a slice of one table of multiples of 7.
INVERSE_OF_7 = 36
MULTIPLES_OF_7 = bytes((7 * k) % PRIME for k in range(PRIME + PAGE))
FIXED_TIME_NS = 1704067200 * 10**9  # 2024-01-01 00:00:00 UTC
POLL_SECONDS = 0.01


def pattern(offset, count):
    """The file's bytes from offset on, count of them."""
    pieces = []
    end = offset + count
    at = offset
    while at < end:
        page = at // PAGE
        length = min(end, (page + 1) * PAGE) - at
        start = (at + INVERSE_OF_7 * page) % PRIME
        pieces.append(MULTIPLES_OF_7[start:start + length])
        at += length
    return b"".join(pieces)


class Control:
    """The state that the reads share: the hold, the rate, and the way out."""

    def __init__(self, args):
        self.folder = args.control
        self.hold_from = args.hold_from
        self.hold_timeout = args.hold_timeout
        self.rate = args.rate
        self.lock = threading.Lock()
        self.released = args.hold_from < 0
        self.told_held = False
        self.next_free = time.monotonic()
        self.parent = os.getppid()

    def path(self, name):
        return os.path.join(self.folder, name)

    def stopping(self):
        # The test's process gone counts as stop too: nobody will release the hold.
        return os.path.exists(self.path("stop")) or os.getppid() != self.parent

    def wait_at_hold(self, offset):
        if self.released or offset < self.hold_from:
            return
        with self.lock:
            if not self.told_held:
                self.told_held = True
                with open(self.path("held"), "w") as held:
                    held.write("%d\n" % offset)
        deadline = time.monotonic() + self.hold_timeout
        while not self.released:
            if os.path.exists(self.path("release")) or self.stopping():
                self.released = True
            elif time.monotonic() >= deadline:
                # Lifted for all reads, so a test that never releases ends after one timeout.
                print("held_source_fs: no release after %g s, reads go on" % self.hold_timeout,
                      file=sys.stderr, flush=True)
                self.released = True
            else:
                time.sleep(POLL_SECONDS)

    def wait_for_rate(self, count):
        if self.rate <= 0:
            return
        # The reads run side by side (the kernel reads ahead), so they share one budget.
        with self.lock:
            start = max(time.monotonic(), self.next_free)
            self.next_free = start + count / self.rate
            until = self.next_free
        while not self.stopping():
            left = until - time.monotonic()
            if left <= 0:
                return
            time.sleep(min(left, 0.1))


class HeldSource(Operations):
    use_ns = True

    def __init__(self, args):
        self.name = "/" + args.name
        self.size = args.size
        self.control = Control(args)
        self.uid = os.getuid()
        self.gid = os.getgid()

    def times(self):
        return {"st_atime": FIXED_TIME_NS, "st_mtime": FIXED_TIME_NS, "st_ctime": FIXED_TIME_NS}

    def getattr(self, path, fh=None):
        owner = {"st_uid": self.uid, "st_gid": self.gid}
        if path == "/":
            return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2, "st_size": 0, **owner,
                    **self.times()}
        if path == self.name:
            # All blocks allocated: a copy that looks for holes must find none.
            return {"st_mode": stat.S_IFREG | 0o644, "st_nlink": 1, "st_size": self.size,
                    "st_blocks": (self.size + 511) // 512, **owner, **self.times()}
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        if path != "/":
            raise FuseOSError(errno.ENOTDIR)
        return [".", "..", self.name[1:]]

    def open(self, path, flags):
        if path != self.name:
            raise FuseOSError(errno.ENOENT)
        if flags & os.O_ACCMODE != os.O_RDONLY:
            raise FuseOSError(errno.EROFS)
        return 0

    def read(self, path, size, offset, fh):
        if path != self.name:
            raise FuseOSError(errno.ENOENT)
        count = max(0, min(size, self.size - offset))
        if count == 0:
            return b""
        self.control.wait_at_hold(offset)
        self.control.wait_for_rate(count)
        return pattern(offset, count)

    def statfs(self, path):
        blocks = (self.size + PAGE - 1) // PAGE
        return {"f_bsize": PAGE, "f_frsize": PAGE, "f_blocks": blocks, "f_bfree": 0,
                "f_bavail": 0, "f_files": 2, "f_ffree": 0, "f_favail": 0, "f_namemax": 255}


def add_arguments(parser):
    parser.add_argument("--name", default="held.bin", help="the name of the one file")
    parser.add_argument("--size", type=int, default=0, help="its size in bytes")
    parser.add_argument("--hold-from", type=int, default=-1,
                        help="reads from this offset on wait for the release; -1: none")
    parser.add_argument("--hold-timeout", type=float, default=30.0,
                        help="seconds after which a held read goes on unreleased")
    parser.add_argument("--rate", type=float, default=0.0,
                        help="bytes per second that the reads are slowed to; 0: no limit")


def needed(args):
    if not args.mount_point or not args.control or "/" in args.name or not args.name:
        return "a mount point, --control and a plain --name are needed"
    return None


def main():
    return serve(__doc__, "the folder of held, release and stop", add_arguments, needed,
                 HeldSource, ro=True, fsname="tarnwick-held-source", subtype="heldsource")


if __name__ == "__main__":
    sys.exit(main())
