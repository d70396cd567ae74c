#!/usr/bin/python3
"""Runs a command on a display of its own: an Xvfb screen of the given size.

usage: with_display.py WIDTHxHEIGHTxDEPTH COMMAND [ARGUMENT ...]

Xvfb names the display it took (-displayfd), so parallel runs never collide. The
command's exit status is returned; the server ends with it.
"""
import os
import subprocess
import sys

screen, command = sys.argv[1], sys.argv[2:]
read_end, write_end = os.pipe()
server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
                          pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
os.close(write_end)
with os.fdopen(read_end) as names:
    number = names.readline().strip()
if not number:
    server.kill()
    sys.exit("Xvfb did not start")
try:
    status = subprocess.run(command, stdin=subprocess.DEVNULL, env=dict(os.environ, DISPLAY=":" + number),
                            timeout=600).returncode
finally:
    server.terminate()
    server.wait(10)
sys.exit(status)
