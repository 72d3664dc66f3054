"""What the tests' FUSE file systems share: fusepy, loaded under either name it is installed
as, whether other users may be let in, and the watch that unmounts once the test is gone."""

import importlib
import os
import subprocess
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
