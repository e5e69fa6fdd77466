#!/usr/bin/env python3
"""Stands between Yixin-Board and mavik and writes both directions of the pipe
to a log, one line each, with the seconds since the engine started:

  0.012 > START 15 15      what the GUI sent
  0.013 < OK               what the engine answered
  0.020 ! ...              what the engine wrote to standard error
  9.876 = exit 1           the engine's exit status

Usage: pipe_log.py [--log FILE] [ENGINE [ARGS...]]
The engine and the log may also come from the environment (MAVIK_ENGINE,
MAVIK_PIPE_LOG), since the GUI starts its engine without arguments.
"""

import os
import signal
import subprocess
import sys
import threading
import time


def main():
    args = sys.argv[1:]
    log_path = os.environ.get("MAVIK_PIPE_LOG", "pipe.log")
    if len(args) >= 2 and args[0] == "--log":
        log_path = args[1]
        args = args[2:]
    if not args:
        engine = os.environ.get("MAVIK_ENGINE")
        if not engine:
            sys.stderr.write("pipe_log.py: no engine (give one or set MAVIK_ENGINE)\n")
            return 2
        args = [engine]

    start = time.monotonic()
    log = open(log_path, "a", buffering=1, encoding="utf-8", errors="replace")
    lock = threading.Lock()

    def note(direction, raw):
        text = raw.decode("utf-8", "replace").rstrip("\r\n")
        with lock:
            log.write("%.3f %s %s\n" % (time.monotonic() - start, direction, text))

    engine = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, bufsize=0)

    # Ended from outside, the wrapper ends its engine too rather than leave it
    # searching with no one to read it.
    def end_both(signum, _frame):
        note("=", b"signal %d: the engine is ended" % signum)
        engine.kill()
        os._exit(128 + signum)

    signal.signal(signal.SIGTERM, end_both)
    signal.signal(signal.SIGINT, end_both)

    def forward_input():
        source = sys.stdin.buffer
        try:
            for line in iter(source.readline, b""):
                note(">", line)
                engine.stdin.write(line)
                engine.stdin.flush()
        except (BrokenPipeError, OSError):
            pass
        try:
            engine.stdin.close()
        except OSError:
            pass

    def forward_errors():
        for line in iter(engine.stderr.readline, b""):
            note("!", line)

    threading.Thread(target=forward_input, daemon=True).start()
    errors = threading.Thread(target=forward_errors, daemon=True)
    errors.start()

    # Once the GUI is gone its pipe is broken: the engine's lines are still
    # read and logged, so that it never blocks on a full pipe and can end.
    out = sys.stdout.buffer
    gui_gone = False
    for line in iter(engine.stdout.readline, b""):
        note("<", line)
        if gui_gone:
            continue
        try:
            out.write(line)
            out.flush()
        except (BrokenPipeError, OSError):
            gui_gone = True
            note("=", b"the GUI no longer reads")
    status = engine.wait()
    errors.join(timeout=1)
    note("=", b"exit %d" % status)
    return status


if __name__ == "__main__":
    sys.exit(main())
