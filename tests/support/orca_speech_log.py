#!/usr/bin/env python3
"""Starts Orca with its debug log written line by line, beside other Orcas of this user.

    orca_speech_log.py LOG_FILE [ORCA_LAUNCHER]

Orca's launcher opens its --debug-file block-buffered, so what it speaks reaches the file
seconds late or only at its end; a test that reads the speech step by step needs every line
as it is written. The launcher also refuses to start, or with --replace kills, while any
other Orca of the same user runs, even one on another display: this one is kept to its own
session instead, under a process name of its own.
"""
import builtins
import runpy
import sys

log_file = sys.argv[1]
launcher = sys.argv[2] if len(sys.argv) > 2 else "/usr/bin/orca"
plain_open = builtins.open


def open_log_line_buffered(file, mode="r", *args, **kwargs):
    if file == log_file and "w" in mode:
        return plain_open(file, mode, buffering=1, encoding="utf-8", errors="replace")
    return plain_open(file, mode, *args, **kwargs)


builtins.open = open_log_line_buffered
sys.argv = ["orca", "--debug", "--debug-file", log_file]
main = runpy.run_path(launcher, run_name="orca_launcher")["main"]
main.__globals__["otherOrcas"] = lambda: []
main.__globals__["setProcessName"] = lambda name: False
sys.exit(main())
