"""What the tests' FUSE file systems share: fusepy, loaded under either name it is installed
as, whether other users may be let in, the watch that unmounts once the test is gone, and
their start-up (serve)."""

import argparse
import importlib
import os
import subprocess
import sys
import threading
import time

# Debian installs fusepy as the module fusepy (its fuse is the other binding, python3-fuse,
# without FUSE); pip installs it as fuse.
FUSE = None
FuseOSError = OSError
Operations = object
IMPORT_ERRORS = []
for module in ("fusepy", "fuse"):
    try:
        binding = importlib.import_module(module)
        FUSE, FuseOSError, Operations = binding.FUSE, binding.FuseOSError, binding.Operations
        break
    except (ImportError, AttributeError, OSError) as missing:  # OSError: no libfuse
        IMPORT_ERRORS.append("%s: %s" % (module, missing))


def others_may_be_allowed():
    if os.geteuid() == 0:
        return True
    try:
        with open("/etc/fuse.conf") as conf:
            return any(line.strip() == "user_allow_other" for line in conf)
    except OSError:
        return False


def watch_parent(parent, mount_point):
    """Unmounts and ends this process once the test's process (parent) is gone, so a test
    that crashed leaves no mount behind."""
    while os.getppid() == parent:
        time.sleep(0.25)
    for tool in (["fusermount3", "-u", "-z"], ["fusermount", "-u", "-z"], ["umount", "-l"]):
        try:
            if subprocess.run(tool + [mount_point], stderr=subprocess.DEVNULL).returncode == 0:
                break
        except OSError:
            pass
    os._exit(0)


def serve(doc, control_help, add_arguments, needed, operations_of, **fuse_options):
    """The start-up of a test's file system: its command line (a mount point, the control
    folder that the test talks to it through, --check, and what add_arguments adds), fusepy
    loaded, the watch on the test, and the file system served in the foreground on threads,
    so that one waiting call keeps no other waiting. needed(args) says what the command
    line lacks, or None; operations_of(args) makes the file system's operations. Returns the
    exit status: 3 where fusepy cannot be loaded, 0 for --check where it can."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("mount_point", nargs="?")
    add_arguments(parser)
    parser.add_argument("--control", help=control_help)
    parser.add_argument("--check", action="store_true",
                        help="only say whether fusepy can be loaded here")
    args = parser.parse_args()

    if FUSE is None:
        print("fusepy cannot be loaded (%s)" % "; ".join(IMPORT_ERRORS), file=sys.stderr)
        return 3
    if args.check:
        return 0
    lacking = needed(args)
    if lacking:
        parser.error(lacking)

    # The test is the parent at the start: its end is watched from here on.
    parent = os.getppid()
    operations = operations_of(args)
    threading.Thread(target=watch_parent, args=(parent, args.mount_point), daemon=True).start()
    FUSE(operations, args.mount_point, foreground=True, nothreads=False,
         allow_other=others_may_be_allowed(), **fuse_options)
    return 0
