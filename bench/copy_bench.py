#!/usr/bin/env python3
"""Times tarnwick-batch against cp and rsync on the same trees and prints the medians and
their ratios as Markdown tables.

    copy_bench.py --batch PATH [--runs N] [--work DIR] [--big-mib N] [--keep]

Every contender gets the same preparation before each timed run: the destination is put
into the state that the case needs, everything is synced to disk, and the source files are
read once (and the destination's metadata walked) so that all of them start from a warm
page cache. The contenders of a case take turns in every round, so that a slow spell of a
shared machine hits all of them alike.
"""
import argparse
import datetime
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_data  # noqa: E402


class Contender:
    """One program timed on one tree. prepare puts the destination into the state that
    the case needs before every timed run."""

    def __init__(self, name, argv, tree, prepare, expect_status=0, check=True):
        self.name = name
        self.argv = argv
        self.tree = tree
        self.prepare = prepare
        self.expect_status = expect_status
        self.check = check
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
        self.results = []  # (case, contenders, goal text)

    def batch(self, tree, overwrite=False, program=None):
        argv = [program or self.args.batch, "--source-pivot", "c:\\" + tree, "--backup-pivot",
                "d:\\" + tree, "--extension", "none", "--list",
                os.path.join(self.lists, tree + ".txt")]
        return argv + ["--overwrite"] if overwrite else argv

    def cp(self, tree):
        return ["cp", "-rT", "--preserve=timestamps", os.path.join(self.src, tree),
                os.path.join(self.dst, tree)]

    def rsync(self, tree, ignore_times=False):
        argv = ["rsync", "-a"] + (["--ignore-times"] if ignore_times else [])
        return argv + [os.path.join(self.src, tree) + "/", os.path.join(self.dst, tree) + "/"]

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
        if tree_summary(os.path.join(self.dst, tree)) != self.summaries[tree]:
            raise SystemExit("%s did not copy %s completely" % (contender.name, tree))

    def measure(self, title, contenders, runs):
        """Times the contenders in turns, runs rounds of them."""
        print("-- %s" % title, file=sys.stderr, flush=True)
        for round_index in range(runs):
            # Rotating the order keeps any contender from always running first.
            shift = round_index % len(contenders)
            for contender in contenders[shift:] + contenders[:shift]:
                contender.prepare()
                sync()
                read_tree(os.path.join(self.src, contender.tree))
                walk_metadata(os.path.join(self.dst, contender.tree))
                elapsed, status, peak = run_timed(contender.argv, self.env,
                                                  os.path.join(self.root, "peak"))
                if status != contender.expect_status:
                    raise SystemExit("%s ended with status %d in %s" %
                                     (contender.name, status, title))
                if contender.check and round_index == 0:
                    self.check_copy(contender)
                contender.times.append(elapsed)
                contender.peak_kib = max(contender.peak_kib, peak)

    def new_copies(self, name, argv, tree):
        return Contender(name, argv, tree, lambda: self.remove_copy(tree))

    def with_baseline(self, contenders, make):
        """Adds the baseline build of tarnwick-batch, when one is given, as the last
        contender; make(program) gives its contender."""
        if self.args.baseline:
            contenders.append(make(self.args.baseline))
        return contenders

    # The cases.

    def tree_copy(self):
        contenders = self.with_baseline(
            [self.new_copies("tarnwick-batch", self.batch("tree"), "tree"),
             self.new_copies("cp -r", self.cp("tree"), "tree"),
             self.new_copies("rsync -a", self.rsync("tree"), "tree")],
            lambda program: self.new_copies(BASELINE, self.batch("tree", program=program), "tree"))
        self.measure("tree, new copies", contenders, self.args.runs)
        self.results.append(("20,000 × 4 KiB in 200 folders, new copies", contenders,
                             "≤ 1.2 × cp, < rsync"))

    def tree_overwrite(self):
        self.fill_destination("tree")
        unchanged = lambda: None  # a copy over the copies leaves them as they were
        contenders = [Contender("tarnwick-batch --overwrite", self.batch("tree", True), "tree",
                                unchanged),
                      Contender("cp -r", self.cp("tree"), "tree", unchanged),
                      Contender("rsync -a --ignore-times", self.rsync("tree", True), "tree",
                                unchanged)]
        self.with_baseline(contenders, lambda program: Contender(
            BASELINE + " --overwrite", self.batch("tree", True, program), "tree", unchanged))
        self.measure("tree, over existing copies", contenders, self.args.runs)
        self.results.append(("20,000 × 4 KiB in 200 folders, over existing copies", contenders,
                             "≤ 1.2 × cp"))
        self.remove_copy("tree")

    def flat(self):
        # 10,000 and 20,000 files take turns, so that both meet the machine alike.
        copies = {tree: self.with_baseline(
            [self.new_copies("tarnwick-batch", self.batch(tree), tree),
             self.new_copies("cp -r", self.cp(tree), tree)],
            lambda program: self.new_copies(BASELINE, self.batch(tree, program=program), tree))
                  for tree in ("flat10k", "flat20k")}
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
            self.results.append(("%s files in one folder, new copies" % count, copies[tree], ""))
            self.results.append(("%s files in one folder, all kept (overwrite off)" % count,
                                 kept[tree], ""))
            self.remove_copy(tree)
        self.growth = [("copy", copies["flat10k"][0].median(), copies["flat20k"][0].median()),
                       ("copy (cp)", copies["flat10k"][1].median(),
                        copies["flat20k"][1].median()),
                       ("all kept", kept["flat10k"][0].median(), kept["flat20k"][0].median())]
        if self.args.baseline:
            self.growth += [("copy, baseline", copies["flat10k"][2].median(),
                             copies["flat20k"][2].median()),
                            ("all kept, baseline", kept["flat10k"][1].median(),
                             kept["flat20k"][1].median())]

    def big(self):
        contenders = self.with_baseline(
            [self.new_copies("tarnwick-batch", self.batch("big"), "big"),
             self.new_copies("cp -r", self.cp("big"), "big")],
            lambda program: self.new_copies(BASELINE, self.batch("big", program=program), "big"))
        self.measure("one big file", contenders, self.args.runs)
        self.results.append(("one file of %d MiB" % self.args.big_mib, contenders, "≤ 1.1 × cp"))
        self.remove_copy("big")

    def system_calls(self):
        """Counts the system calls of 2,000 new copies (the first 20 folders of the tree)
        with strace -f -c, for each contender on the same files."""
        if not shutil.which("strace"):
            print("-- strace is missing: no system call counts", file=sys.stderr)
            return
        print("-- system calls of 2,000 new copies", file=sys.stderr, flush=True)
        folders = ["d%03d" % i for i in range(20)]
        listing = os.path.join(self.lists, "calls.txt")
        with open(listing, "w") as out:
            for folder in folders:
                for name in sorted(os.listdir(os.path.join(self.src, "tree", folder))):
                    out.write("c:\\tree\\%s\\%s\n" % (folder, name))
        copies = sum(1 for _ in open(listing))

        def batch(program):
            return [program, "--source-pivot", "c:\\tree", "--backup-pivot", "d:\\tree",
                    "--extension", "none", "--list", listing]

        cp = ["cp", "-r", "--preserve=timestamps"] + \
            [os.path.join(self.src, "tree", folder) for folder in folders] + \
            [os.path.join(self.dst, "tree")]
        contenders = [("tarnwick-batch", batch(self.args.batch)), ("cp -r", cp)]
        if self.args.baseline:
            contenders.append((BASELINE, batch(self.args.baseline)))
        self.calls = []
        for name, argv in contenders:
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
            self.calls.append((name, total, total / copies,
                               ", ".join("%s %.1f" % (call, n / copies) for call, n in most)))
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
        print("Ratio: of the medians; per round: the median of the ratios within each round.")
        print()
        print("| Case | Contender | Median | Ratio | Ratio, per round | Peak memory | Goal |")
        print("|---|---|---:|---:|---:|---:|---|")
        for case, contenders, goal in self.results:
            base = contenders[1] if contenders[1:] and contenders[1].name == "cp -r" else None
            for index, contender in enumerate(contenders):
                ratio = "%.2f" % (contender.median() / base.median()) if base else ""
                per_round = "%.2f" % contender.round_ratio(base) if base else ""
                print("| %s | %s | %.3f s | %s | %s | %d MiB | %s |" %
                      (case if index == 0 else "", contender.name, contender.median(), ratio,
                       per_round, contender.peak_kib // 1024, goal if index == 0 else ""))
        if getattr(self, "calls", None):
            print()
            print("| 2,000 new copies of 4 KiB in 20 folders | System calls | Per copy | "
                  "Most frequent, per copy | Goal |")
            print("|---|---:|---:|---|---|")
            for index, (name, total, per_copy, most) in enumerate(self.calls):
                print("| %s | %d | %.1f | %s | %s |" % (name, total, per_copy, most,
                                                       "≤ 14" if index == 0 else ""))
        if hasattr(self, "growth"):
            print()
            print("| One folder, 10,000 → 20,000 files | 10,000 | 20,000 | Ratio | Goal |")
            print("|---|---:|---:|---:|---|")
            for name, small, large in self.growth:
                print("| %s | %.3f s | %.3f s | %.2f | ≤ 2.2 |" % (name, small, large,
                                                                   large / small))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--batch", required=True, help="the tarnwick-batch program")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--work", help="folder for the data (default: a new temporary one)")
    parser.add_argument("--big-mib", type=int, default=1024)
    parser.add_argument("--keep", action="store_true", help="keep the data afterwards")
    parser.add_argument("--baseline", help="an earlier build of tarnwick-batch, timed in the "
                        "same rounds for a before-and-after comparison")
    parser.add_argument("--case", action="append",
                        choices=["calls", "tree", "overwrite", "flat", "big"],
                        help="run only these cases (default: all)")
    args = parser.parse_args()
    if args.runs < 3:
        parser.error("--runs must be at least 3: the figures are medians")

    made_work = not args.work
    if made_work:
        args.work = tempfile.mkdtemp(prefix="tarnwick-bench-")
    try:
        cases = args.case or ["calls", "tree", "overwrite", "flat", "big"]
        if "big" not in cases:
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
        if "flat" in cases:
            bench.flat()
        if "big" in cases and args.big_mib > 0:
            bench.big()
        bench.print_tables()
    finally:
        if made_work and not args.keep:
            shutil.rmtree(args.work, ignore_errors=True)


if __name__ == "__main__":
    main()
