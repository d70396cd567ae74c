#!/usr/bin/env python3
"""write-guard: runs one flash write so that the workbench can find it again.

  write-guard.py RECORD DEADLINE_SECONDS IMAGE -- PROGRAM [ARGUMENT ...]

Before PROGRAM starts, RECORD (a JSON file) names this guard and the image; once
PROGRAM runs it names PROGRAM too, each process by its pid, its start time in clock
ticks since boot and the boot's id, so that a pid taken over by another process later
is never mistaken for the write. When PROGRAM ends, RECORD gets an "end": its exit
status or signal, whether the deadline stopped it, and the last TAIL_BYTES of its
output.

PROGRAM's output (standard output and error together) is passed on to our standard
output while the process that started us lives; after that only the tail is kept, so
an orphaned write leaves bounded output behind. PROGRAM is stopped once
DEADLINE_SECONDS have passed, whoever is still watching. The guard ends as PROGRAM
did: with its exit status, or killed by the same signal.

Standard library only.
"""

import json
import os
import resource
import select
import signal
import subprocess
import sys
import time

TAIL_BYTES = 64 * 1024
# A helper left behind by PROGRAM may hold its output open; we stop reading after this.
DRAIN_AFTER_EXIT = 1.0
# Between asking PROGRAM to terminate and killing it.
TERMINATION_GRACE = 3.0
TICK = 0.2


def start_ticks(pid):
    """The process's start time in clock ticks since boot, or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as stream:
            data = stream.read()
    except OSError:
        return None
    # The command name may hold spaces and parentheses; the fields after its last ")"
    # are fixed, the start time being the 20th of them.
    return int(data[data.rindex(b")") + 2:].split()[19])


def boot_id():
    with open("/proc/sys/kernel/random/boot_id", encoding="ascii") as stream:
        return stream.read().strip()


def text(argument):
    """A command-line argument as JSON can carry it, whatever its bytes."""
    return os.fsencode(argument).decode("utf-8", "replace")


def write_record(path, record):
    """Replaces RECORD in one step, so that a reader never sees half of it."""
    temporary = "%s.%d.tmp" % (path, os.getpid())
    with open(temporary, "w", encoding="utf-8") as stream:
        json.dump(record, stream)
        stream.flush()
        os.fsync(stream.fileno())
    os.replace(temporary, path)


def pass_on(data):
    """To our standard output; a reader that went away costs nothing but the copy."""
    try:
        while data:
            data = data[os.write(1, data):]
    except OSError:
        pass


class Guard:
    def __init__(self, record_path, deadline, image, command):
        self.record_path = record_path
        self.deadline_at = time.monotonic() + deadline
        self.parent = os.getppid()
        self.tail = bytearray()
        self.stopped = None
        self.record = {
            "deadline_seconds": deadline,
            "guard_pid": os.getpid(),
            "guard_start": start_ticks(os.getpid()),
            "boot_id": boot_id(),
            "image": text(image),
            "started": time.strftime("%Y-%m-%dT%H%M%SZ", time.gmtime()),
            "tool": [text(part) for part in command],
        }
        self.command = command

    def keep(self, data):
        self.tail += data
        del self.tail[:-TAIL_BYTES]
        if os.getppid() == self.parent:
            pass_on(data)

    def stop_when_late(self, tool):
        now = time.monotonic()
        if self.stopped is None and now >= self.deadline_at:
            self.stopped = "deadline"
            tool.terminate()
            self.kill_at = now + TERMINATION_GRACE
        elif self.stopped is not None and now >= self.kill_at:
            tool.kill()

    def run(self):
        write_record(self.record_path, self.record)
        reading, writing = os.pipe()
        try:
            tool = subprocess.Popen(self.command, stdin=subprocess.DEVNULL, stdout=writing, stderr=writing)
        except OSError as error:
            os.close(reading)
            return self.finish(127, ("error: cannot start %s: %s\n" % (self.command[0], error.strerror)).encode())
        finally:
            os.close(writing)
        self.record["tool_pid"] = tool.pid
        self.record["tool_start"] = start_ticks(tool.pid)
        write_record(self.record_path, self.record)

        ended_at = None
        while True:
            if ended_at is None and tool.poll() is not None:
                ended_at = time.monotonic()
            if ended_at is not None and (reading is None or time.monotonic() - ended_at >= DRAIN_AFTER_EXIT):
                break
            if ended_at is None:
                self.stop_when_late(tool)
            if reading is None:
                try:
                    tool.wait(timeout=TICK)
                except subprocess.TimeoutExpired:
                    pass
                continue
            if select.select([reading], [], [], TICK)[0]:
                data = os.read(reading, 65536)
                if data:
                    self.keep(data)
                else:
                    os.close(reading)
                    reading = None
        if reading is not None:
            os.close(reading)
        return self.finish(tool.returncode, b"")

    def finish(self, returncode, note):
        if note:
            self.keep(note)
        self.record["end"] = {
            "status": returncode if returncode >= 0 else None,
            "signal": -returncode if returncode < 0 else None,
            "stopped": self.stopped,
            "output": bytes(self.tail).decode("utf-8", "replace"),
        }
        write_record(self.record_path, self.record)
        return returncode


def end_as(returncode):
    if returncode >= 0:
        sys.exit(returncode)
    # Killed by a signal: so are we, without leaving a core behind.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    signal.signal(-returncode, signal.SIG_DFL)
    os.kill(os.getpid(), -returncode)
    sys.exit(128 - returncode)


def main(argv):
    if len(argv) < 6 or argv[4] != "--":
        sys.stderr.write("usage: write-guard.py RECORD DEADLINE_SECONDS IMAGE -- PROGRAM [ARGUMENT ...]\n")
        return 2
    # A stop is sent to PROGRAM's whole group, us included: we stay to record how it ended.
    # (A handler, not SIG_IGN, which PROGRAM would inherit.)
    for number in (signal.SIGTERM, signal.SIGINT):
        signal.signal(number, lambda _number, _frame: None)
    guard = Guard(argv[1], int(argv[2]), argv[3], argv[5:])
    end_as(guard.run())


if __name__ == "__main__":
    sys.exit(main(sys.argv))
