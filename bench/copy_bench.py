#!/usr/bin/env python3
"""Times tarnwick-batch against cp and rsync on the same trees and prints the medians and
their ratios as Markdown tables.

    copy_bench.py --batch PATH [--runs N] [--work DIR] [--big-mib N] [--keep] [--case NAME]

tarnwick-batch ends with every copy on disk, so beside plain cp and rsync it meets their
durable forms: cp followed by a sync of the backup's file system ("cp + sync"), and
rsync --fsync. The plain ones stay, so that the cost of durability shows.

Every contender gets the same preparation before each timed run: the destination is put
into the state that the case needs, everything is synced to disk, and the source files are
read once (and the destination's metadata walked) so that all of them start from a warm
page cache. The contenders of a case take turns in every round, so that a slow spell of a
shared machine hits all of them alike.

Two cases are of another kind: "sshfs" copies onto an sshfs mount of an ssh server
that the bench starts on 127.0.0.1 with keys made for the run (skipped, with the reason,
where none can be started), and "sparse" copies a file of 1 GiB that holds 1 MiB of data and
tells the bytes that each copy takes on the drive.

"sshfs-latency" copies 200 small files onto such a mount that sshfs reaches through
delay_forwarder.py, which holds every chunk --rtt-ms ÷ 2 in each direction (default: a round
trip of 10 ms): new copies by tarnwick-batch, cp -r, rsync -a --fsync and rclone copy
--transfers 8 (left out, with a note, where rclone is missing), then the unchanged second run
by tarnwick-batch --changed, rsync -a and rclone copy. Every timed run starts on a fresh
mount. Beside the tables it tells what 20 sequential stat calls took on a fresh mount,
straight to the server and through the forwarder, which shows the delay that it adds.

"cold" copies the 200-folder tree with cold source data: before every timed run of a
contender, after the usual preparation, each source file is dropped from the page cache
(posix_fadvise DONTNEED on each file, see drop_cache.py; then a short settle), so the run
reads its data from the drive. The metadata stays cached (inodes, folder entries): only
dropping the machine's caches would evict them, which the bench never does. Its contenders
are the durable ones: cp -r + sync -f, rsync -a + sync -f (a sync of the backups' file
system after rsync, timed as one, as after cp) and tarnwick-batch; tarnwick-batch with a
warm source takes its turn in the same rounds, for the cost of the cold reads.

"verify" times tarnwick-batch --verify, which reads each copy back from the drive and
compares it with its file, on the 200-folder tree and on the big file, against what a
person would do by hand: cp -r + sync -f, then each copy dropped from the page cache (so
that the comparison reads it from the drive) and compared with its file, timed as one. On
the tree that comparison is one diff -r -q of the two folders (a cmp per file would start
20,000 processes); on the big file it is cmp. tarnwick-batch without --verify takes its
turn in the same rounds, for the cost of verifying. Every tarnwick-batch of the bench runs
with --extension none, so the backups have their files' names and diff compares like with
like. The case also counts the system calls of 2,000 new copies (those of the "calls"
case) with and without --verify.
"""
import argparse
import datetime
import os
import platform
import pwd
import shlex
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import drop_cache  # noqa: E402
import make_data  # noqa: E402


class Contender:
    """One program timed on one tree. prepare puts the destination into the state that
    the case needs before every timed run."""

    def __init__(self, name, argv, tree, prepare, expect_status=0, check=True, kind=None,
                 rounds=None, dst=None, inspect=None, cold=False, before_run=None):
        self.name = name
        self.argv = argv
        self.tree = tree
        self.prepare = prepare
        self.expect_status = expect_status
        self.check = check
        self.kind = kind  # BATCH, CP, CP_SYNC, RSYNC_FSYNC or None: what the ratios refer to
        self.rounds = rounds  # None: every round; else only the first so many
        self.dst = dst  # the folder that holds the copy of tree; None: the bench's own
        self.inspect = inspect  # called after each timed run; its last answer is kept
        self.inspected = None
        self.cold = cold  # True: the source's data leaves the page cache before each run
        self.before_run = before_run  # called last before each timed run, after the warm-up
        self.times = []
        self.peak_kib = 0

    def median(self):
        return statistics.median(self.times)

    def round_ratio(self, base):
        """The median, over the rounds, of this contender's time divided by base's in the
        same round: a load on the machine that comes and goes between rounds meets both."""
        return statistics.median(mine / theirs for mine, theirs in zip(self.times, base.times))


GNU_TIME = "/usr/bin/time"
BASELINE = "tarnwick-batch (baseline)"
BATCH, CP, CP_SYNC, RSYNC_FSYNC = "batch", "cp", "cp + sync", "rsync --fsync"
RSYNC = "rsync"
# The rsync of new copies in the sshfs-latency case, for its ratios.
RSYNC_NEW = "rsync, new copies"
# The cold and verify cases: tarnwick-batch with warm sources beside the cold ones,
# tarnwick-batch without --verify beside --verify, and cp + sync followed by a comparison.
BATCH_WARM, BATCH_PLAIN, COMPARE = "batch, warm", "batch, plain", "cp + sync + compare"
# After the source's pages are dropped, a pause for the writes and reads that the drop and
# the preparation leave in flight to end before the timed run starts.
COLD_SETTLE_SECONDS = 0.5
# rsync --fsync takes about ten times as long as the others on 20,000 small files (over
# existing copies more still, which is why it makes only new ones): a factor that large
# needs no more than three rounds for its median, and more would double the bench's time.
RSYNC_FSYNC_ROUNDS = 3
CASES = ["calls", "tree", "overwrite", "changed", "restore", "flat", "big", "sshfs",
         "sshfs-latency", "sparse", "cold", "verify"]
# The sshfs-latency case: rclone's parallel copies, and the sequential stat calls that show
# the delay the forwarder adds.
RCLONE_TRANSFERS = 8
STAT_PROBES = 20
SYNC_CALLS = ("sync", "syncfs", "fsync", "fdatasync", "sync_file_range", "msync")


def rsync_has_fsync():
    try:
        help_text = subprocess.run(["rsync", "--help"], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True).stdout
    except OSError:
        return False
    return "--fsync" in help_text


def batch_has_verify(program):
    try:
        help_text = subprocess.run([program, "--help"], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True).stdout
    except OSError:
        return False
    return "--verify" in help_text


def resident_bytes(paths):
    """The bytes of paths that the page cache holds, by fincore; None where it is missing."""
    if not shutil.which("fincore"):
        return None
    out = subprocess.run(["fincore", "--bytes", "--noheadings", "--raw", "--output", "RES"] +
                         paths, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    if out.returncode:
        return None
    return sum(int(line) for line in out.stdout.split() if line.isdigit())


def find(contenders, kind):
    return next((c for c in contenders if c.kind == kind), None)


def ratio_texts(mine, theirs):
    """Ratio of the medians and the median of the ratios per round, as texts; empty where
    a side is missing."""
    if mine is None or theirs is None:
        return "", ""
    return ("%.2f" % (mine.median() / theirs.median()), "%.2f" % mine.round_ratio(theirs))


def run_timed(argv, env, peak_file):
    """Runs argv with its output discarded; gives seconds, exit status and peak memory in
    KiB (0 when unknown).

    The peak comes from GNU time, which starts the program from a small process of its own:
    a child of this script would inherit the script's memory as its starting peak."""
    wrapped = [GNU_TIME, "-f", "%M", "-o", peak_file] + argv if os.path.exists(GNU_TIME) else argv
    start = time.perf_counter()
    status = subprocess.call(wrapped, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    peak = 0
    if wrapped is not argv:
        with open(peak_file) as f:
            lines = f.read().split()
            peak = int(lines[-1]) if lines and lines[-1].isdigit() else 0
    return elapsed, status, peak


def read_tree(folder):
    """Reads every file below folder once, so that its pages are cached."""
    for parent, _, names in os.walk(folder):
        for name in names:
            with open(os.path.join(parent, name), "rb", buffering=0) as f:
                while f.read(1 << 20):
                    pass


def walk_metadata(folder):
    for parent, _, names in os.walk(folder):
        for name in names:
            os.lstat(os.path.join(parent, name))


def tree_summary(folder):
    """Relative path -> size of every file below folder."""
    summary = {}
    for parent, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(parent, name)
            summary[os.path.relpath(path, folder)] = os.path.getsize(path)
    return summary


def sync():
    os.sync()


def free_port():
    """A port of the loopback that nothing listens on now."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


SSHD = "/usr/sbin/sshd"


class SshfsDrive:
    """A network drive over the loopback: an ssh server of the bench's own, listening on
    127.0.0.1 only, with keys made for the run, whose folder served is mounted with sshfs
    on mount_point. start() gives None, or the reason why there is no such drive here;
    stop() unmounts it and stops the server. With delay_ms, sshfs reaches the server through
    delay_forwarder.py, which holds every chunk that long in each direction."""

    def __init__(self, served, mount_point, delay_ms=None):
        self.served = served
        self.mount_point = mount_point
        self.delay_ms = delay_ms
        self.folder = None
        self.server = None
        self.forwarder = None
        self.mounted = False

    def own(self, name):
        return os.path.join(self.folder, name)

    def log(self):
        try:
            with open(self.own("sshd.log"), "rb") as f:
                # sshd ends its lines with CR LF.
                return f.read().decode(errors="replace").replace("\r", "").strip()
        except OSError:
            return ""

    def start(self):
        if not os.path.exists("/dev/fuse"):
            return "FUSE is not available here (no /dev/fuse)"
        if not os.access("/dev/fuse", os.R_OK | os.W_OK):
            return "FUSE is not open to this user (/dev/fuse)"
        if not os.access(SSHD, os.X_OK):
            return SSHD + " is not installed (openssh-server)"
        for tool in ("sshfs", "ssh-keygen"):
            if not shutil.which(tool):
                return tool + " is not installed"
        try:
            user = pwd.getpwuid(os.geteuid()).pw_name
        except KeyError:
            return "this user has no name in the user database"
        self.folder = tempfile.mkdtemp(prefix="tarnwick-sshd-")
        for key in ("host_key", "user_key"):
            made = subprocess.run(["ssh-keygen", "-q", "-N", "", "-t", "ed25519", "-f",
                                   self.own(key)], stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if made.returncode:
                return "ssh-keygen failed: " + made.stderr.strip()
        shutil.copy(self.own("user_key.pub"), self.own("authorized_keys"))
        if os.geteuid() == 0:
            # sshd run as root wants the folder that the system's start of the service makes.
            os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
        reason = self.start_server(user)
        if reason:
            return reason
        self.user = user
        self.client_port = self.port
        if self.delay_ms is not None:
            reason = self.start_forwarder()
            if reason:
                return reason
        os.makedirs(self.served, exist_ok=True)
        os.makedirs(self.mount_point, exist_ok=True)
        return self.mount(self.client_port)

    def mount(self, port):
        options = ("IdentityFile=%s,IdentitiesOnly=yes,StrictHostKeyChecking=no,"
                   "UserKnownHostsFile=/dev/null,BatchMode=yes,LogLevel=ERROR" %
                   self.own("user_key").replace("\\", "\\\\").replace(",", "\\,"))
        mounted = subprocess.run(["sshfs", "-F", "/dev/null", "-p", str(port),
                                  "-o", options,
                                  "%s@127.0.0.1:%s" % (self.user, self.served), self.mount_point],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, text=True)
        if mounted.returncode:
            time.sleep(0.5)  # the server logs why it refused just after the client gave up
            return "sshfs failed: %s; the ssh server said: %s" % (mounted.stderr.strip(),
                                                                   self.log())
        self.mounted = True
        for _ in range(200):
            if os.path.ismount(self.mount_point):
                return None
            time.sleep(0.05)
        return "sshfs did not mount the drive"

    def start_server(self, user):
        # Another program may take the free port before the server does: a few tries.
        for _ in range(5):
            self.port = free_port()
            with open(self.own("sshd_config"), "w") as config:
                config.write("ListenAddress 127.0.0.1:%d\n" % self.port +
                             'HostKey "%s"\n' % self.own("host_key") +
                             'PidFile "%s"\n' % self.own("sshd.pid") +
                             'AuthorizedKeysFile "%s"\n' % self.own("authorized_keys") +
                             "AllowUsers %s\n" % user +
                             "StrictModes no\nUsePAM no\nPermitRootLogin prohibit-password\n"
                             "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                             "Subsystem sftp internal-sftp\n")
            with open(self.own("sshd.log"), "wb") as log:
                self.server = subprocess.Popen([SSHD, "-D", "-e", "-f", self.own("sshd_config")],
                                               stdin=subprocess.DEVNULL, stdout=log,
                                               stderr=subprocess.STDOUT)
            for _ in range(200):
                if "Server listening on" in self.log() or self.server.poll() is not None:
                    break
                time.sleep(0.05)
            said = self.log()
            if "Server listening on" in said:
                return None
            self.stop_server()
            if "Address already in use" not in said:
                return "sshd did not start: " + said.replace("\n", "; ")
        return "sshd found no free port on 127.0.0.1"

    def stop_server(self):
        if self.server:
            self.server.terminate()
            try:
                self.server.wait(10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
            self.server = None

    def start_forwarder(self):
        self.forwarder = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "delay_forwarder.py"), "--to", str(self.port),
             "--delay-ms", str(self.delay_ms)],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.forwarder.stdout.readline().strip()
        if not line.isdigit():
            self.stop_forwarder()
            return "the delay forwarder did not start"
        self.client_port = int(line)
        return None

    def stop_forwarder(self):
        if self.forwarder:
            self.forwarder.terminate()
            try:
                self.forwarder.wait(10)
            except subprocess.TimeoutExpired:
                self.forwarder.kill()
                self.forwarder.wait()
            self.forwarder = None

    def unmount(self):
        if self.mounted:
            self.mounted = False
            plain, lazy = ((["umount"], ["umount", "-l"]) if os.geteuid() == 0 else
                           (["fusermount3", "-u"], ["fusermount3", "-u", "-z"]))
            if subprocess.call(plain + [self.mount_point], stderr=subprocess.DEVNULL):
                subprocess.call(lazy + [self.mount_point], stderr=subprocess.DEVNULL)

    def remount(self, direct=False):
        """A fresh mount, whose caches know nothing of the drive yet; direct: to the server
        itself, not through the forwarder."""
        self.unmount()
        for _ in range(200):
            if not os.path.ismount(self.mount_point):
                break
            time.sleep(0.05)
        reason = self.mount(self.port if direct else self.client_port)
        if reason:
            raise SystemExit("the sshfs drive could not be mounted again: " + reason)

    def stop(self):
        self.unmount()
        self.stop_forwarder()
        self.stop_server()
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)


class Bench:
    def __init__(self, args):
        self.args = args
        self.root = args.work
        self.src = os.path.join(self.root, "src")
        self.dst = os.path.join(self.root, "dst")
        os.makedirs(self.dst, exist_ok=True)
        self.lists = os.path.join(self.root, "lists")
        self.env = dict(os.environ, TARNWICK_DRIVES="c=%s;d=%s" % (self.src, self.dst))
        self.summaries = {}
        # (case, contenders, goal text, goal of tarnwick-batch ÷ cp + sync)
        self.results = []
        self.rsync_fsync = rsync_has_fsync()
        self.notes = []
        # (source, files in the sample, most bytes of the sample cached just after a drop)
        self.cold_check = None
        self.skipped = []  # (case, reason) of the cases that this machine cannot run
        if not self.rsync_fsync:
            self.notes.append("This rsync has no --fsync: the rsync --fsync contender is left "
                              "out.")

    def batch(self, tree, overwrite=False, program=None, backup=None):
        """tarnwick-batch copying tree to the folder of the same name on d:, or to the
        folder backup of d: ("sshfs\\net"); overwrite True for --overwrite, or the option
        itself."""
        argv = [program or self.args.batch, "--source-pivot", "c:\\" + tree, "--backup-pivot",
                "d:\\" + (backup or tree), "--extension", "none", "--list",
                os.path.join(self.lists, tree + ".txt")]
        if overwrite:
            argv.append(overwrite if isinstance(overwrite, str) else "--overwrite")
        return argv

    def cp(self, tree, dst=None):
        return ["cp", "-rT", "--preserve=timestamps", os.path.join(self.src, tree),
                os.path.join(dst or self.dst, tree)]

    def cp_sync(self, tree):
        """cp, then a sync of the file system that holds the backups, timed as one: the
        disk is synced before every timed run, so the sync writes only what this cp left."""
        return self.then_sync(self.cp(tree))

    def then_sync(self, argv):
        """argv, then a sync of the backups' file system, timed as one."""
        return ["sh", "-c", "%s && sync -f %s" % (shlex.join(argv), shlex.quote(self.dst))]

    def rsync(self, tree, ignore_times=False, fsync=False, dst=None):
        argv = ["rsync", "-a"] + (["--ignore-times"] if ignore_times else []) + \
            (["--fsync"] if fsync else [])
        return argv + [os.path.join(self.src, tree) + "/",
                       os.path.join(dst or self.dst, tree) + "/"]

    def remove_copy(self, tree):
        shutil.rmtree(os.path.join(self.dst, tree), ignore_errors=True)

    def fill_destination(self, tree):
        """The destination as a finished copy of tree leaves it."""
        self.remove_copy(tree)
        subprocess.run(self.cp(tree), check=True)

    def check_copy(self, contender):
        tree = contender.tree
        if tree not in self.summaries:
            self.summaries[tree] = tree_summary(os.path.join(self.src, tree))
        if tree_summary(os.path.join(contender.dst or self.dst, tree)) != self.summaries[tree]:
            raise SystemExit("%s did not copy %s completely" % (contender.name, tree))

    def measure(self, title, contenders, runs):
        """Times the contenders in turns, runs rounds of them."""
        print("-- %s" % title, file=sys.stderr, flush=True)
        started = time.perf_counter()
        for round_index in range(runs):
            # Rotating the order keeps any contender from always running first.
            shift = round_index % len(contenders)
            for contender in contenders[shift:] + contenders[:shift]:
                if contender.rounds is not None and round_index >= contender.rounds:
                    continue
                contender.prepare()
                sync()
                source = os.path.join(self.src, contender.tree)
                if contender.cold:
                    # Its data would be dropped at once: the metadata is read alike.
                    walk_metadata(source)
                else:
                    read_tree(source)
                walk_metadata(os.path.join(contender.dst or self.dst, contender.tree))
                if contender.cold:
                    drop_cache.drop([source])
                    self.check_cold(source)
                    time.sleep(COLD_SETTLE_SECONDS)
                if contender.before_run:
                    contender.before_run()
                elapsed, status, peak = run_timed(contender.argv, self.env,
                                                  os.path.join(self.root, "peak"))
                if status != contender.expect_status:
                    raise SystemExit("%s ended with status %d in %s" %
                                     (contender.name, status, title))
                if contender.check and round_index == 0:
                    self.check_copy(contender)
                if contender.inspect:
                    contender.inspected = contender.inspect()
                contender.times.append(elapsed)
                contender.peak_kib = max(contender.peak_kib, peak)
        print("--   %.0f s" % (time.perf_counter() - started), file=sys.stderr, flush=True)

    def new_copies(self, name, argv, tree, kind=None, rounds=None):
        return Contender(name, argv, tree, lambda: self.remove_copy(tree), kind=kind,
                         rounds=rounds)

    def new_copy_contenders(self, tree, rsync=False):
        """tarnwick-batch, cp and cp + sync making new copies of tree, and with rsync also
        rsync -a and rsync -a --fsync; the baseline last."""
        contenders = [self.new_copies("tarnwick-batch", self.batch(tree), tree, BATCH),
                      self.new_copies("cp -r", self.cp(tree), tree, CP),
                      self.new_copies("cp -r + sync -f", self.cp_sync(tree), tree, CP_SYNC)]
        if rsync:
            contenders.append(self.new_copies("rsync -a", self.rsync(tree), tree))
            if self.rsync_fsync:
                contenders.append(self.new_copies(
                    "rsync -a --fsync", self.rsync(tree, fsync=True), tree, RSYNC_FSYNC,
                    rounds=RSYNC_FSYNC_ROUNDS))
        return self.with_baseline(contenders, lambda program: self.new_copies(
            BASELINE, self.batch(tree, program=program), tree))

    def with_baseline(self, contenders, make):
        """Adds the baseline build of tarnwick-batch, when one is given, as the last
        contender; make(program) gives its contender."""
        if self.args.baseline:
            contenders.append(make(self.args.baseline))
        return contenders

    # The cases.

    def tree_copy(self):
        contenders = self.new_copy_contenders("tree", rsync=True)
        self.measure("tree, new copies", contenders, self.args.runs)
        self.results.append(("20,000 × 4 KiB in 200 folders, new copies", contenders,
                             "≤ 1.1 × cp + sync, < rsync --fsync", "≤ 1.1"))

    def tree_overwrite(self):
        self.fill_destination("tree")
        unchanged = lambda: None  # a copy over the copies leaves them as they were
        contenders = [Contender("tarnwick-batch --overwrite", self.batch("tree", True), "tree",
                                unchanged, kind=BATCH),
                      Contender("cp -r", self.cp("tree"), "tree", unchanged, kind=CP),
                      Contender("cp -r + sync -f", self.cp_sync("tree"), "tree", unchanged,
                                kind=CP_SYNC),
                      Contender("rsync -a --ignore-times", self.rsync("tree", True), "tree",
                                unchanged)]
        self.with_baseline(contenders, lambda program: Contender(
            BASELINE + " --overwrite", self.batch("tree", True, program), "tree", unchanged))
        self.measure("tree, over existing copies", contenders, self.args.runs)
        self.results.append(("20,000 × 4 KiB in 200 folders, over existing copies", contenders,
                             "≤ 1.2 × cp + sync", "≤ 1.2"))
        self.remove_copy("tree")

    def tree_changed(self):
        """A second run over a backup of the tree: every backup current, then 1 % of them
        out of date (their times a day back), which every contender must copy again."""
        self.remove_copy("tree")
        subprocess.run(["cp", "-a", os.path.join(self.src, "tree"), self.dst], check=True)
        backups = sorted(os.path.join(parent, name)
                         for parent, _, names in os.walk(os.path.join(self.dst, "tree"))
                         for name in names)
        stale = backups[::100]

        def unchanged():
            pass

        def one_percent():
            for path in stale:
                info = os.stat(path)
                os.utime(path, ns=(info.st_atime_ns, info.st_mtime_ns - 86400 * 10**9))

        for title, prepare, goal in (("unchanged", unchanged, "≤ 0.5 × rsync -a (aim 0.3 ×)"),
                                     ("1 % out of date", one_percent, "")):
            contenders = [
                Contender("tarnwick-batch --changed", self.batch("tree", "--changed"), "tree",
                          prepare, kind=BATCH),
                Contender("rsync -a", self.rsync("tree"), "tree", prepare, kind=RSYNC),
                Contender("tarnwick-batch --overwrite", self.batch("tree", True), "tree",
                          prepare)]
            self.with_baseline(contenders, lambda program: Contender(
                BASELINE + " --overwrite", self.batch("tree", True, program), "tree", prepare))
            self.measure("tree, second run, %s" % title, contenders, self.args.runs)
            self.results.append(("20,000 × 4 KiB in 200 folders, second run, %s" % title,
                                 contenders, goal, ""))
        self.remove_copy("tree")

    def tree_restore(self):
        """Restoring the tree's backups (as cp would have made them, names as they are) into
        an empty folder, against cp -r and cp -r + sync of the same backups."""
        self.remove_copy("tree")
        subprocess.run(["cp", "-a", os.path.join(self.src, "tree"), self.dst], check=True)
        restored = os.path.join(self.root, "restored")
        os.makedirs(restored, exist_ok=True)
        env_drives = "c=%s;d=%s;e=%s" % (self.src, self.dst, restored)

        def empty():
            shutil.rmtree(os.path.join(restored, "tree"), ignore_errors=True)

        restore = [self.args.batch, "--restore", "--backup-pivot", "d:\\tree", "--source-pivot",
                   "e:\\tree", "--extension", "none"]
        backups = os.path.join(self.dst, "tree")
        cp = ["cp", "-rT", "--preserve=timestamps", backups, os.path.join(restored, "tree")]
        cp_sync = ["sh", "-c", "%s && sync -f %s" % (shlex.join(cp), shlex.quote(restored))]
        contenders = [Contender("tarnwick-batch --restore", restore, "tree", empty, kind=BATCH,
                                dst=restored),
                      Contender("cp -r", cp, "tree", empty, kind=CP, dst=restored),
                      Contender("cp -r + sync -f", cp_sync, "tree", empty, kind=CP_SYNC,
                                dst=restored)]
        saved_env = self.env
        self.env = dict(self.env, TARNWICK_DRIVES=env_drives)
        try:
            # The restore target must exist, as a person restoring into a fresh folder makes it.
            for contender in contenders:
                prepare = contender.prepare
                contender.prepare = (lambda prepare=prepare:
                                     (prepare(), os.makedirs(os.path.join(restored, "tree"))))
            self.measure("tree, restored", contenders, self.args.runs)
        finally:
            self.env = saved_env
        self.results.append(("20,000 × 4 KiB in 200 folders, restored", contenders,
                             "≤ 1.1 × cp + sync", "≤ 1.1"))
        empty()
        self.remove_copy("tree")

    def flat(self):
        # 10,000 and 20,000 files take turns, so that both meet the machine alike.
        copies = {tree: self.new_copy_contenders(tree) for tree in ("flat10k", "flat20k")}
        self.measure("one folder, new copies", copies["flat10k"] + copies["flat20k"],
                     self.args.runs)
        for tree in ("flat10k", "flat20k"):
            self.fill_destination(tree)
        # Every entry finds its copy: a short run, so more of them.
        kept = {tree: self.with_baseline(
            [Contender("tarnwick-batch", self.batch(tree), tree, lambda: None, expect_status=1,
                       check=False)],
            lambda program: Contender(BASELINE, self.batch(tree, program=program), tree,
                                      lambda: None, expect_status=1, check=False))
                for tree in ("flat10k", "flat20k")}
        self.measure("one folder, all kept", kept["flat10k"] + kept["flat20k"],
                     3 * self.args.runs)
        for tree in ("flat10k", "flat20k"):
            count = "10,000" if tree == "flat10k" else "20,000"
            self.results.append(("%s files in one folder, new copies" % count, copies[tree], "",
                                 ""))
            self.results.append(("%s files in one folder, all kept (overwrite off)" % count,
                                 kept[tree], "", ""))
            self.remove_copy(tree)

        def growth(name, pick):
            return (name, pick(copies["flat10k"]).median(), pick(copies["flat20k"]).median())

        self.growth = [growth("copy", lambda c: find(c, BATCH)),
                       growth("copy (cp)", lambda c: find(c, CP)),
                       growth("copy (cp + sync)", lambda c: find(c, CP_SYNC)),
                       ("all kept", kept["flat10k"][0].median(), kept["flat20k"][0].median())]
        if self.args.baseline:
            self.growth += [growth("copy, baseline", lambda c: c[-1]),
                            ("all kept, baseline", kept["flat10k"][1].median(),
                             kept["flat20k"][1].median())]

    def big(self):
        contenders = self.new_copy_contenders("big")
        self.measure("one big file", contenders, self.args.runs)
        self.results.append(("one file of %d MiB" % self.args.big_mib, contenders,
                             "≤ 1.1 × cp + sync", "≤ 1.1"))
        self.remove_copy("big")

    def sshfs(self):
        """1,000 small files copied onto an sshfs mount of an ssh server on the loopback:
        new copies and copies over existing ones, in the same rounds."""
        new_case = "1,000 × 4 KiB in 5 folders onto sshfs, new copies"
        over_case = "1,000 × 4 KiB in 5 folders onto sshfs, over existing copies"
        mount = os.path.join(self.dst, "sshfs")
        drive = SshfsDrive(os.path.join(self.root, "served"), mount)
        try:
            reason = drive.start()
            if reason:
                print("-- sshfs skipped: " + reason, file=sys.stderr, flush=True)
                self.skipped += [(new_case, reason), (over_case, reason)]
                return
            tree = "net"
            target = os.path.join(mount, tree)
            summary = tree_summary(os.path.join(self.src, tree))

            def remove():
                shutil.rmtree(target, ignore_errors=True)

            def fill():
                # Every run, whichever contender made it, leaves a whole copy of the tree.
                if tree_summary(target) != summary:
                    remove()
                    subprocess.run(self.cp(tree, mount), check=True)

            def new(name, argv, kind=None):
                return Contender(name, argv, tree, remove, kind=kind, dst=mount)

            def over(name, argv, kind=None):
                return Contender(name, argv, tree, fill, kind=kind, dst=mount)

            def batch(overwrite, program=None):
                return self.batch(tree, overwrite, program, backup="sshfs\\" + tree)

            copies = self.with_baseline(
                [new("tarnwick-batch", batch(False), BATCH),
                 new("cp -r", self.cp(tree, mount), CP),
                 new("rsync -a", self.rsync(tree, dst=mount))],
                lambda program: new(BASELINE, batch(False, program)))
            replaced = self.with_baseline(
                [over("tarnwick-batch --overwrite", batch(True), BATCH),
                 over("cp -r", self.cp(tree, mount), CP),
                 over("rsync -a --ignore-times", self.rsync(tree, True, dst=mount))],
                lambda program: over(BASELINE + " --overwrite", batch(True, program)))
            self.measure("sshfs, new copies and over existing copies", copies + replaced,
                         self.args.runs)
            self.results.append((new_case, copies, "", ""))
            self.results.append((over_case, replaced, "", ""))
            remove()
        finally:
            drive.stop()

    def sshfs_latency(self):
        """200 small files onto sshfs through delay_forwarder.py, which adds --rtt-ms to every
        round trip: new copies by the durable contenders, cp and rclone's parallel copies,
        then the unchanged second run. Each timed run starts on a fresh mount, so that no
        contender finds the drive's answers in sshfs's caches."""
        rtt = self.args.rtt_ms
        new_case = "200 × 4 KiB onto sshfs, RTT %g ms, new copies" % rtt
        again_case = "200 × 4 KiB onto sshfs, RTT %g ms, second run, unchanged" % rtt
        mount = os.path.join(self.dst, "sshfs-latency")
        drive = SshfsDrive(os.path.join(self.root, "served-latency"), mount, delay_ms=rtt / 2)
        try:
            reason = drive.start()
            if reason:
                print("-- sshfs-latency skipped: " + reason, file=sys.stderr, flush=True)
                self.skipped += [(new_case, reason), (again_case, reason)]
                return
            tree = "lat"
            source, target = os.path.join(self.src, tree), os.path.join(mount, tree)
            summary = tree_summary(source)
            self.latency_probe = (rtt, self.stat_probe(drive, source, target))

            def remove():
                shutil.rmtree(target, ignore_errors=True)

            def fill():
                if tree_summary(target) != summary:
                    remove()
                    subprocess.run(self.cp(tree, mount), check=True)

            def contender(name, argv, prepare, kind=None):
                return Contender(name, argv, tree, prepare, kind=kind, dst=mount,
                                 before_run=drive.remount)

            def batch(option, program=None):
                return self.batch(tree, option, program, backup="sshfs-latency\\" + tree)

            rclone = shutil.which("rclone")
            if rclone:
                # No configuration: both sides are local paths.
                rclone_copy = [rclone, "copy", "--config", "", "--transfers",
                               str(RCLONE_TRANSFERS), source, target]
            else:
                self.notes.append("rclone is not installed: the sshfs-latency case runs "
                                  "without it (bench/run.sh installs it).")
            copies = [contender("tarnwick-batch", batch(False), remove, BATCH),
                      contender("cp -r", self.cp(tree, mount), remove, CP),
                      contender("rsync -a --fsync" if self.rsync_fsync else "rsync -a",
                                self.rsync(tree, fsync=self.rsync_fsync, dst=mount), remove,
                                RSYNC_NEW)]
            if rclone:
                copies.append(contender("rclone copy --transfers %d" % RCLONE_TRANSFERS,
                                        rclone_copy, remove))
            self.with_baseline(copies, lambda program: contender(
                BASELINE, batch(False, program), remove))
            again = [contender("tarnwick-batch --changed", batch("--changed"), fill, BATCH),
                     contender("rsync -a", self.rsync(tree, dst=mount), fill, RSYNC)]
            if rclone:
                again.append(contender("rclone copy", rclone_copy, fill))
            self.with_baseline(again, lambda program: contender(
                BASELINE + " --changed", batch("--changed", program), fill))
            self.measure("sshfs, RTT %g ms, new copies" % rtt, copies, self.args.runs)
            fill()
            self.measure("sshfs, RTT %g ms, second run" % rtt, again, self.args.runs)
            self.results.append((new_case, copies, "", ""))
            self.results.append((again_case, again, "", ""))
            self.latency = [(new_case, copies), (again_case, again)]
            remove()

            # The same files in 8 folders: a folder takes one new name at a time, so copies
            # in flight gain most across folders. rsync, which gains nothing, is left out.
            tree = "lat8"
            source, target = os.path.join(self.src, tree), os.path.join(mount, tree)
            tree_case = "200 × 4 KiB onto sshfs, RTT %g ms, new copies in 8 folders" % rtt
            spread = [contender("tarnwick-batch", batch(False), remove, BATCH),
                      contender("cp -r", self.cp(tree, mount), remove, CP)]
            if rclone:
                spread.append(contender("rclone copy --transfers %d" % RCLONE_TRANSFERS,
                                        [rclone, "copy", "--config", "", "--transfers",
                                         str(RCLONE_TRANSFERS), source, target], remove))
            self.with_baseline(spread, lambda program: contender(
                BASELINE, batch(False, program), remove))
            self.measure("sshfs, RTT %g ms, new copies in 8 folders" % rtt, spread,
                         self.args.runs)
            self.results.append((tree_case, spread, "", ""))
            self.latency.append((tree_case, spread))
            remove()
        finally:
            drive.stop()

    def stat_probe(self, drive, source, target):
        """Milliseconds of STAT_PROBES sequential stat calls on files that a fresh mount has
        not seen: mounted straight to the server, then through the forwarder."""
        os.makedirs(target, exist_ok=True)
        names = sorted(os.listdir(source))[:STAT_PROBES]
        for name in names:
            shutil.copy(os.path.join(source, name), target)
        timings = []
        for direct in (True, False):
            drive.remount(direct)
            started = time.perf_counter()
            for name in names:
                os.stat(os.path.join(target, name))
            timings.append((time.perf_counter() - started) * 1000)
        shutil.rmtree(target, ignore_errors=True)
        return timings

    def sparse(self):
        """One file of 1 GiB that holds 1 MiB of data: the time of a copy, and the bytes
        that each copy takes on the drive (cp keeps the holes: --sparse=auto)."""
        tree = "sparse"
        copy = os.path.join(self.dst, tree, "sparse.dat")
        contenders = self.new_copy_contenders(tree)
        for contender in contenders:
            contender.inspect = lambda: os.stat(copy).st_blocks * 512
        self.measure("sparse file", contenders, self.args.runs)
        self.results.append(("one file of 1 GiB holding 1 MiB of data", contenders, "", ""))
        source = os.stat(os.path.join(self.src, tree, "sparse.dat")).st_blocks * 512
        self.sparse_bytes = [("the source", source)] + \
            [(c.name, c.inspected) for c in contenders]
        self.remove_copy(tree)

    def system_calls(self):
        """Counts the system calls of 2,000 new copies (the first 20 folders of the tree)
        with strace -f -c, for each contender on the same files."""
        if not shutil.which("strace"):
            print("-- strace is missing: no system call counts", file=sys.stderr)
            return
        print("-- system calls of 2,000 new copies", file=sys.stderr, flush=True)
        listing, folders, copies = self.calls_listing()

        def batch(program):
            return [program, "--source-pivot", "c:\\tree", "--backup-pivot", "d:\\tree",
                    "--extension", "none", "--list", listing]

        cp = ["cp", "-r", "--preserve=timestamps"] + \
            [os.path.join(self.src, "tree", folder) for folder in folders] + \
            [os.path.join(self.dst, "tree")]
        # The shell and sync add their own start, some 180 calls: under 0.1 a copy.
        cp_sync = ["sh", "-c", "%s && sync -f %s" % (shlex.join(cp), shlex.quote(self.dst))]
        contenders = [("tarnwick-batch", batch(self.args.batch)), ("cp -r", cp),
                      ("cp -r + sync -f", cp_sync)]
        if self.args.baseline:
            contenders.append((BASELINE, batch(self.args.baseline)))
        self.calls = [self.count_calls(name, argv, copies) for name, argv in contenders]
        self.remove_copy("tree")

    def calls_listing(self):
        """Lists the files of the first 20 folders of the tree, 2,000 of them; gives the
        list's path, the folders and the count of files."""
        folders = ["d%03d" % i for i in range(20)]
        listing = os.path.join(self.lists, "calls.txt")
        with open(listing, "w") as out:
            for folder in folders:
                for name in sorted(os.listdir(os.path.join(self.src, "tree", folder))):
                    out.write("c:\\tree\\%s\\%s\n" % (folder, name))
        copies = sum(1 for _ in open(listing))
        return listing, folders, copies

    def count_calls(self, name, argv, copies):
        """Runs argv under strace -f -c into an empty copy of the tree; gives the name, the
        calls in all and per copy, the most frequent ones per copy and the syncs."""
        self.remove_copy("tree")
        os.makedirs(os.path.join(self.dst, "tree"))
        counts = os.path.join(self.root, "strace.txt")
        subprocess.run(["strace", "-f", "-c", "-o", counts] + argv, env=self.env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        calls = {}
        with open(counts) as f:
            for line in f:
                fields = line.split()
                # "% time  seconds  usecs/call  calls  [errors]  syscall"
                if len(fields) >= 5 and fields[3].isdigit():
                    calls[fields[-1]] = int(fields[3])
        total = calls.pop("total", sum(calls.values()))
        most = sorted(calls.items(), key=lambda item: -item[1])[:6]
        # A sync or two for all copies never shows among the most frequent calls.
        syncs = ", ".join("%s %d" % (call, calls[call]) for call in SYNC_CALLS
                          if call in calls) or "none"
        return (name, total, total / copies,
                ", ".join("%s %.1f" % (call, n / copies) for call, n in most), syncs)

    def check_cold(self, source):
        """Keeps the most that the page cache held of a sample of source's files just after
        a drop."""
        sample = self.cold_sample(source)
        cached = resident_bytes(sample)
        if self.cold_check and cached is not None and self.cold_check[2] is not None:
            cached = max(cached, self.cold_check[2])
        self.cold_check = (source, len(sample), cached)

    def cold_sample(self, source):
        """Up to 100 files of source, to see what the page cache still holds of it."""
        sample = []
        for parent, _, names in os.walk(source):
            sample += [os.path.join(parent, name) for name in sorted(names)[:100 - len(sample)]]
            if len(sample) >= 100:
                break
        return sample

    def tree_cold(self):
        """New copies of the tree from cold source data by the durable contenders, and
        tarnwick-batch from warm source data in the same rounds."""
        tree = "tree"

        def new(name, argv, kind=None, cold=True):
            return Contender(name, argv, tree, lambda: self.remove_copy(tree), kind=kind,
                             cold=cold)

        contenders = [new("tarnwick-batch, cold", self.batch(tree), BATCH),
                      new("cp -r + sync -f, cold", self.cp_sync(tree), CP_SYNC),
                      new("rsync -a + sync -f, cold", self.then_sync(self.rsync(tree))),
                      new("tarnwick-batch, warm", self.batch(tree), BATCH_WARM, cold=False)]
        self.with_baseline(contenders, lambda program: new(
            BASELINE + ", cold", self.batch(tree, program=program)))
        self.measure("tree, new copies, cold sources", contenders, self.args.runs)
        self.results.append(("20,000 × 4 KiB in 200 folders, new copies, cold sources",
                             contenders, "", ""))
        self.cold = contenders
        self.remove_copy(tree)

    def verify(self):
        """tarnwick-batch --verify against cp + sync, the copies dropped from the page cache
        and compared with their files (diff -r -q for the tree, cmp for the big file), timed
        as one; tarnwick-batch without --verify in the same rounds."""
        trees = [("tree", "20,000 × 4 KiB in 200 folders")]
        if self.args.big_mib > 0:
            trees.append(("big", "one file of %d MiB" % self.args.big_mib))
        if not batch_has_verify(self.args.batch):
            reason = "this tarnwick-batch has no --verify"
            print("-- verify skipped: " + reason, file=sys.stderr, flush=True)
            self.skipped += [(label + ", new copies, verified", reason) for _, label in trees]
            return
        self.verified = []
        for tree, label in trees:
            source, copy = os.path.join(self.src, tree), os.path.join(self.dst, tree)
            if tree == "big":
                compared_by = "cmp"
                compare = ["cmp", os.path.join(source, "big.dat"), os.path.join(copy, "big.dat")]
            else:
                compared_by = "diff -r -q"
                compare = ["diff", "-r", "-q", source, copy]
            drop = [sys.executable, os.path.join(HERE, "drop_cache.py"), copy]
            by_hand = ["sh", "-c", " && ".join(shlex.join(argv) for argv in (
                self.cp(tree), ["sync", "-f", self.dst], drop, compare))]

            def new(name, argv, kind=None, tree=tree):
                return Contender(name, argv, tree, lambda: self.remove_copy(tree), kind=kind)

            contenders = [new("tarnwick-batch --verify", self.batch(tree, "--verify"), BATCH),
                          new("cp -r + sync -f + drop + " + compared_by, by_hand, COMPARE),
                          new("tarnwick-batch", self.batch(tree), BATCH_PLAIN)]
            if self.args.baseline and batch_has_verify(self.args.baseline):
                contenders.append(new(BASELINE + " --verify",
                                      self.batch(tree, "--verify", self.args.baseline)))
            self.measure("%s, new copies, verified" % tree, contenders, self.args.runs)
            self.results.append((label + ", new copies, verified", contenders, "", ""))
            self.verified.append((label, contenders))
            self.remove_copy(tree)
        if shutil.which("strace"):
            print("-- system calls of 2,000 new copies, verified", file=sys.stderr, flush=True)
            listing, _, copies = self.calls_listing()
            plain = [self.args.batch, "--source-pivot", "c:\\tree", "--backup-pivot",
                     "d:\\tree", "--extension", "none", "--list", listing]
            self.verify_calls = [self.count_calls("tarnwick-batch", plain, copies),
                                 self.count_calls("tarnwick-batch --verify",
                                                  plain + ["--verify"], copies)]
            self.remove_copy("tree")

    # Output.

    def print_tables(self):
        cpu = "unknown"
        try:
            with open("/proc/cpuinfo") as info:
                for line in info:
                    if line.startswith("model name"):
                        cpu = line.split(":", 1)[1].strip()
                        break
        except OSError:
            pass
        print()
        print("Date: %s; machine: %d × %s, Linux %s; median of %d runs each (%d where every "
              "copy is kept)." % (datetime.date.today().isoformat(), os.cpu_count(), cpu,
                                  platform.release(), self.args.runs, 3 * self.args.runs))
        print()
        print("Ratio: of the medians; per round: the median of the ratios within each round. "
              "cp + sync: cp -r --preserve=timestamps, then sync -f of the backups' file "
              "system, timed as one.")
        print()
        print("| Case | Contender | Median | ÷ cp | ÷ cp, per round | ÷ cp + sync "
              "| ÷ cp + sync, per round | Peak memory | Goal |")
        print("|---|---|---:|---:|---:|---:|---:|---:|---|")
        for case, contenders, goal, _ in self.results:
            cp, cp_sync = find(contenders, CP), find(contenders, CP_SYNC)
            rounds = max(len(c.times) for c in contenders)
            for index, contender in enumerate(contenders):
                name = contender.name
                if len(contender.times) < rounds:
                    name += " (%d rounds)" % len(contender.times)
                print("| %s | %s | %.3f s | %s | %s | %s | %s | %d MiB | %s |" %
                      ((case if index == 0 else "", name, contender.median()) +
                       ratio_texts(contender, cp) + ratio_texts(contender, cp_sync) +
                       (contender.peak_kib // 1024, goal if index == 0 else "")))
        for case, reason in self.skipped:
            print("| %s | skipped: %s | | | | | | | |" % (case, reason))
        durable = [(case, contenders, goal) for case, contenders, _, goal in self.results
                   if find(contenders, CP_SYNC)]
        if durable:
            print()
            print("| Durable against durable | tarnwick-batch ÷ cp + sync (per round) | Goal "
                  "| rsync --fsync ÷ tarnwick-batch (per round) | Goal |")
            print("|---|---:|---|---:|---|")
            for case, contenders, goal in durable:
                batch = find(contenders, BATCH)
                against_cp = "%s (%s)" % ratio_texts(batch, find(contenders, CP_SYNC))
                rsync = find(contenders, RSYNC_FSYNC)
                against_rsync = "%s (%s)" % ratio_texts(rsync, batch) if rsync else ""
                print("| %s | %s | %s | %s | %s |" % (case, against_cp, goal, against_rsync,
                                                      "> 1" if rsync else ""))
        if getattr(self, "calls", None):
            print()
            print("| 2,000 new copies of 4 KiB in 20 folders | System calls | Per copy | "
                  "Most frequent, per copy | Syncs, in all | Goal |")
            print("|---|---:|---:|---|---|---|")
            for index, (name, total, per_copy, most, syncs) in enumerate(self.calls):
                print("| %s | %d | %.1f | %s | %s | %s |" % (name, total, per_copy, most, syncs,
                                                            "≤ 14" if index == 0 else ""))
        against_rsync = [(case, contenders, goal) for case, contenders, goal, _ in self.results
                         if find(contenders, RSYNC)]
        if against_rsync:
            print()
            print("| Second runs | tarnwick-batch ÷ rsync -a (per round) | Goal |")
            print("|---|---:|---|")
            for case, contenders, goal in against_rsync:
                print("| %s | %s (%s) | %s |" % ((case,) + ratio_texts(
                    find(contenders, BATCH), find(contenders, RSYNC)) + (goal,)))
        if getattr(self, "latency", None):
            rtt, (direct, delayed) = self.latency_probe
            print()
            print("| sshfs, RTT %g ms | Contender | Median | ÷ cp (per round) "
                  "| ÷ rsync (per round) |" % rtt)
            print("|---|---|---:|---:|---:|")
            for case, contenders in self.latency:
                cp = find(contenders, CP)
                rsync = find(contenders, RSYNC_NEW) or find(contenders, RSYNC)
                for index, contender in enumerate(contenders):
                    against_cp, against_rsync = (
                        "%s (%s)" % ratio_texts(contender, base) if base else ""
                        for base in (cp, rsync))
                    print("| %s | %s | %.3f s | %s | %s |" % (
                        case.split(", ", 2)[2] if index == 0 else "", contender.name,
                        contender.median(), against_cp, against_rsync))
            self.notes.append("sshfs, RTT %g ms: %d sequential stat calls on a fresh mount took "
                              "%.0f ms straight to the server and %.0f ms through the delay "
                              "forwarder." % (rtt, STAT_PROBES, direct, delayed))
        if hasattr(self, "sparse_bytes"):
            print()
            print("| One file of 1 GiB holding 1 MiB of data | Bytes on the drive |")
            print("|---|---:|")
            for name, size in self.sparse_bytes:
                print("| %s | %.1f MiB (%d) |" % (name, size / (1 << 20), size))
        if hasattr(self, "growth"):
            print()
            print("| One folder, 10,000 → 20,000 files | 10,000 | 20,000 | Ratio | Goal |")
            print("|---|---:|---:|---:|---|")
            for name, small, large in self.growth:
                print("| %s | %.3f s | %.3f s | %.2f | ≤ 2.2 |" % (name, small, large,
                                                                   large / small))
        if getattr(self, "cold", None):
            cp_sync, warm = find(self.cold, CP_SYNC), find(self.cold, BATCH_WARM)
            print()
            print("| 20,000 × 4 KiB in 200 folders, new copies | Source pages | Median "
                  "| ÷ cp + sync, cold (per round) | ÷ tarnwick-batch, warm (per round) |")
            print("|---|---|---:|---:|---:|")
            for contender in self.cold:
                print("| %s | %s | %.3f s | %s (%s) | %s (%s) |" % (
                    (contender.name.rsplit(", ", 1)[0],
                     "cold" if contender.cold else "warm", contender.median()) +
                    ratio_texts(contender, cp_sync) + ratio_texts(contender, warm)))
        if self.cold_check:
            source, files, cached = self.cold_check
            if cached is None:
                self.notes.append("Cold sources: fincore is missing, so nothing tells whether "
                                  "the drops took.")
            else:
                self.notes.append("Cold sources: just after a drop, fincore found at most %d "
                                  "bytes of %d of its files (%s) in the page cache."
                                  % (cached, files, os.path.relpath(source, self.root)))
        if getattr(self, "verified", None):
            print()
            print("| New copies, verified | tarnwick-batch --verify | By hand | Median "
                  "| --verify ÷ by hand (per round) | tarnwick-batch | --verify ÷ without "
                  "(per round) |")
            print("|---|---:|---|---:|---:|---:|---:|")
            for label, contenders in self.verified:
                verify, by_hand = find(contenders, BATCH), find(contenders, COMPARE)
                plain = find(contenders, BATCH_PLAIN)
                print("| %s | %.3f s | %s | %.3f s | %s (%s) | %.3f s | %s (%s) |" % (
                    (label, verify.median(), by_hand.name, by_hand.median()) +
                    ratio_texts(verify, by_hand) + (plain.median(),) +
                    ratio_texts(verify, plain)))
            self.notes.append("By hand: cp -r --preserve=timestamps, sync -f of the backups' "
                              "file system, drop_cache.py on the copies (one Python process: "
                              "an open, posix_fadvise and close a copy), then diff -r -q of "
                              "the two folders or cmp of the two files, timed as one.")
        if getattr(self, "verify_calls", None):
            print()
            print("| 2,000 new copies of 4 KiB in 20 folders, warm | System calls | Per copy | "
                  "Most frequent, per copy | Syncs, in all |")
            print("|---|---:|---:|---|---|")
            for name, total, per_copy, most, syncs in self.verify_calls:
                print("| %s | %d | %.1f | %s | %s |" % (name, total, per_copy, most, syncs))
        if any(find(contenders, RSYNC_FSYNC) for _, contenders, _, _ in self.results):
            rounds = ""
            if RSYNC_FSYNC_ROUNDS < self.args.runs:
                rounds = (", in the first %d rounds (its ratios per round come from those)"
                          % RSYNC_FSYNC_ROUNDS)
            self.notes.append("rsync --fsync makes only new copies of the 200-folder tree%s: "
                              "it takes about ten times as long as the others." % rounds)
        self.notes.append("A sync writes out whatever is dirty on the backups' file system, "
                          "also what other programs on this machine wrote meanwhile.")
        print()
        for note in self.notes:
            print("- " + note)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--batch", required=True, help="the tarnwick-batch program")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--work", help="folder for the data (default: a new temporary one)")
    parser.add_argument("--big-mib", type=int, default=1024)
    parser.add_argument("--keep", action="store_true", help="keep the data afterwards")
    parser.add_argument("--baseline", help="an earlier build of tarnwick-batch, timed in the "
                        "same rounds for a before-and-after comparison")
    parser.add_argument("--rtt-ms", type=float, default=10,
                        help="the round trip that the sshfs-latency case adds, in ms "
                        "(half of it each way)")
    parser.add_argument("--case", action="append",
                        choices=CASES,
                        help="run only these cases (default: all)")
    args = parser.parse_args()
    # Stopped from outside, the bench still unmounts and stops the servers it started.
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))
    if args.runs < 3:
        parser.error("--runs must be at least 3: the figures are medians")

    made_work = not args.work
    if made_work:
        args.work = tempfile.mkdtemp(prefix="tarnwick-bench-")
    try:
        cases = args.case or CASES
        if "big" not in cases and "verify" not in cases:
            args.big_mib = 0
        print("-- writing the data to %s" % args.work, file=sys.stderr, flush=True)
        started = time.perf_counter()
        make_data.write_all(args.work, args.big_mib)
        print("-- data written in %.1f s" % (time.perf_counter() - started), file=sys.stderr)
        bench = Bench(args)
        if "calls" in cases:
            bench.system_calls()
        if "tree" in cases:
            bench.tree_copy()
        if "overwrite" in cases:
            bench.tree_overwrite()
        if "changed" in cases:
            bench.tree_changed()
        if "restore" in cases:
            bench.tree_restore()
        if "flat" in cases:
            bench.flat()
        if "big" in cases and args.big_mib > 0:
            bench.big()
        if "sshfs" in cases:
            bench.sshfs()
        if "sshfs-latency" in cases:
            bench.sshfs_latency()
        if "sparse" in cases:
            bench.sparse()
        if "cold" in cases:
            bench.tree_cold()
        if "verify" in cases:
            bench.verify()
        bench.print_tables()
    finally:
        if made_work and not args.keep:
            shutil.rmtree(args.work, ignore_errors=True)


if __name__ == "__main__":
    main()
