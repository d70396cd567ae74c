#!/usr/bin/env python3
"""vexa: the ZT-3 device tool, speaking to a simulated gadget.

The gadget lives in a folder of its own: $ZT3_SIM_DIR when set, else
/tmp/zt3-sim-<uid>, whatever the session (the window looks there too). In it:

  ttyZT3          the port; it exists exactly while the gadget is plugged in
  identity.json   what the gadget reports about itself, and the simulation knobs
  flash.bin       1 MiB of flash: animation pages 0-3599 of 256 bytes each, and
                  a 512-byte layout record at 0xFFE00
  busy.lock       held while an animation is being written

Commands:
  info-json
  --port P animation-write IMAGE --layout st7735-096 --layout-backup BACKUP
        [--no-verify] [--yes] [--frame-interval-ms N]
  sim plug [--width W] [--height H] [--controller C] [--firmware F] [--uid U]
        [--page-delay-ms D] [--fail-at-percent P]
        [--fault F ...] [--stall-at-percent P] [--noise-mb N] [--report-port TEXT]
        [--firmware-repeat N]
  sim unplug
  sim status

Fault modes (sim plug), for testing how a caller copes with a misbehaving tool:

  --fault no-report        info-json never answers
  --fault invalid-utf8     the tool writes bytes that are not UTF-8 among its lines
                           (info-json only when it fails)
  --fault huge-percent     a write reports 99999999999999999999% once it is half-way
  --fault writes-nothing   a write reports every percentage up to 100 % and exits 0, but
                           writes no page and no layout record; only a read-back (a write
                           without --no-verify) finds out and fails
  --fault bad-page         a write stores page 1800 with one byte changed; the layout
                           record is written, so only a read-back finds out and fails
  --fault helper-holds-output
                           the tool leaves a helper behind that holds its output open
                           for HELPER_SECONDS after the tool itself has exited
  --stall-at-percent P     a write reports P % and then hangs without a word
  --noise-mb N             a write first writes N MB of log lines; so does a failing
                           info-json
  --report-port TEXT       info-json reports TEXT as the port (the write still needs
                           the real one)
  --firmware-repeat N      info-json reports the firmware text repeated N times

Standard library only.
"""

import argparse
import errno
import fcntl
import hashlib
import json
import os
import stat
import struct
import subprocess
import sys
import tempfile
import time

FLASH_SIZE = 1 << 20
PAGE_SIZE = 256
ANIMATION_PAGES = 3600
LAYOUT_OFFSET = 0xFFE00
LAYOUT_RECORD_SIZE = 512
LAYOUTS = {"st7735-096": (160, 80, 36)}  # identifier -> width, height, frames
IMAGE_SIZE = ANIMATION_PAGES * PAGE_SIZE  # 921,600 bytes: 36 frames of 160x80 RGB565

LAYOUT_MAGIC = b"ZT3L"
LAYOUT_HEADER = struct.Struct("<4sHHHHI")  # magic, version, width, height, frames, interval (0: none)
NO_INTERVAL = 0

FAULTS = ("no-report", "invalid-utf8", "huge-percent", "helper-holds-output", "writes-nothing", "bad-page")
BAD_PAGE = ANIMATION_PAGES // 2
HELPER_SECONDS = 20
NOISE_LINE = b"debug: " + b"." * 120 + b"\n"

PORT_NAME = "ttyZT3"
IDENTITY_NAME = "identity.json"
FLASH_NAME = "flash.bin"
LOCK_NAME = "busy.lock"


class ToolError(Exception):
    """A failure reported to the caller as one line on standard error and exit status 1."""


def state_folder():
    override = os.environ.get("ZT3_SIM_DIR")
    if override:
        return os.path.abspath(override)
    # Not under XDG_RUNTIME_DIR: a terminal under su has none, and every terminal of
    # one user has to meet the same gadget as the window.
    return "/tmp/zt3-sim-%d" % os.getuid()


def check_own_folder(folder):
    # /tmp is shared: a folder of that name that another user made, or a link put there,
    # is not this user's gadget, whatever it holds.
    try:
        status = os.lstat(folder)
    except FileNotFoundError:
        return
    if not stat.S_ISDIR(status.st_mode) or status.st_uid != os.getuid():
        raise ToolError("the simulated gadget's folder %s belongs to another user" % folder)


def path_in(folder, name):
    return os.path.join(folder, name)


def write_atomically(path, data):
    """Replaces a file in one step, so that a reader never sees half of it."""
    folder = os.path.dirname(path) or "."
    handle, temporary = tempfile.mkstemp(prefix=".tmp-", dir=folder)
    try:
        with os.fdopen(handle, "wb") as stream:
            stream.write(data)
            stream.flush()
            os.fsync(stream.fileno())
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except FileNotFoundError:
            pass
        raise


def read_identity(folder):
    try:
        with open(path_in(folder, IDENTITY_NAME), "rb") as stream:
            return json.loads(stream.read().decode("utf-8"))
    except FileNotFoundError:
        return None


def plugged_port(folder):
    """The port of the plugged gadget, or None."""
    port = path_in(folder, PORT_NAME)
    return port if os.path.exists(port) else None


def require_gadget(folder):
    port = plugged_port(folder)
    identity = read_identity(folder) if port else None
    if port is None or identity is None:
        raise ToolError("no ZT-3 found: the simulated gadget in %s is not plugged in" % folder)
    return port, identity


def layout_record(width, height, frames, interval):
    header = LAYOUT_HEADER.pack(LAYOUT_MAGIC, 1, width, height, frames, interval)
    record = header + hashlib.sha256(header).digest()
    return record + b"\xff" * (LAYOUT_RECORD_SIZE - len(record))


def parse_layout_record(record):
    """The stored layout as a dict, or None when the record is erased or damaged."""
    header = record[:LAYOUT_HEADER.size]
    digest = record[LAYOUT_HEADER.size:LAYOUT_HEADER.size + 32]
    magic, _version, width, height, frames, interval = LAYOUT_HEADER.unpack(header)
    if magic != LAYOUT_MAGIC or hashlib.sha256(header).digest() != digest:
        return None
    return {
        "width": width,
        "height": height,
        "frames": frames,
        "interval_ms": None if interval == NO_INTERVAL else interval,
        "sha256": digest.hex(),
    }


def read_flash(folder, offset, length):
    with open(path_in(folder, FLASH_NAME), "rb") as stream:
        stream.seek(offset)
        return stream.read(length)


def print_line(text, stream=sys.stdout):
    stream.write(text + "\n")
    stream.flush()


# fault modes -----------------------------------------------------------------

def has_fault(identity, fault):
    return identity is not None and fault in identity.get("faults", [])


def write_noise(identity):
    """--noise-mb: megabytes of log lines before the real work."""
    megabytes = identity.get("noise_mb", 0) if identity else 0
    if megabytes:
        block = NOISE_LINE * (1024 * 1024 // len(NOISE_LINE))
        for _ in range(megabytes):
            sys.stderr.buffer.write(block)
        sys.stderr.flush()
    if has_fault(identity, "invalid-utf8"):
        sys.stderr.buffer.write(b"warning: odd byte \xff\xfe in the log\n")
        sys.stderr.flush()


def leave_helper_behind(identity):
    """A helper in a session of its own keeps the tool's output open after the tool exits."""
    if has_fault(identity, "helper-holds-output"):
        subprocess.Popen(["sleep", str(HELPER_SECONDS)], stdin=subprocess.DEVNULL, start_new_session=True)


def hang():
    while True:
        time.sleep(3600)


# info-json -------------------------------------------------------------------

def command_info_json(folder, _arguments):
    identity = read_identity(folder)
    leave_helper_behind(identity)
    if has_fault(identity, "no-report"):
        hang()
    try:
        port, identity = require_gadget(folder)
    except ToolError:
        write_noise(identity)  # only on failure: a report must stay one JSON document
        raise
    report = {
        "port": identity.get("report_port", port),
        "firmware": identity["firmware"] * identity.get("firmware_repeat", 1),
        "width": identity["width"],
        "height": identity["height"],
        "controller": identity["controller"],
        "uid": identity["uid"],
        "driver_sha256": identity["driver_sha256"],
    }
    layout = parse_layout_record(read_flash(folder, LAYOUT_OFFSET, LAYOUT_RECORD_SIZE))
    if layout is not None:
        report["animation_width"] = layout["width"]
        report["animation_height"] = layout["height"]
        report["animation_frames"] = layout["frames"]
        if layout["interval_ms"] is not None:
            report["animation_interval_ms"] = layout["interval_ms"]
        report["animation_layout_sha256"] = layout["sha256"]
    sys.stdout.buffer.write(json.dumps(report, ensure_ascii=False, indent=2).encode("utf-8") + b"\n")
    sys.stdout.flush()


# animation-write ---------------------------------------------------------------

def confirmed():
    print_line("This overwrites the animation in flash pages 0-%d. Type yes to go on:" % (ANIMATION_PAGES - 1))
    answer = sys.stdin.readline().strip().lower()
    return answer in ("y", "yes")


def check_write_arguments(folder, arguments):
    """Every check that can fail before the gadget is touched."""
    if arguments.port is None:
        raise ToolError("animation-write needs --port")
    port, identity = require_gadget(folder)
    if os.path.abspath(arguments.port) != port:
        raise ToolError("port %s is not the plugged gadget's port (%s)" % (arguments.port, port))
    if arguments.layout not in LAYOUTS:
        raise ToolError("unknown layout %r; known: %s" % (arguments.layout, ", ".join(sorted(LAYOUTS))))
    width, height, frames = LAYOUTS[arguments.layout]
    if (identity["width"], identity["height"]) != (width, height):
        raise ToolError("layout %s is %dx%d but the gadget's screen is %dx%d"
                        % (arguments.layout, width, height, identity["width"], identity["height"]))
    interval = arguments.frame_interval_ms
    if interval is not None and not 1 <= interval <= 0xFFFFFFFF:
        raise ToolError("--frame-interval-ms must be between 1 and %d, not %d" % (0xFFFFFFFF, interval))
    try:
        with open(arguments.image, "rb") as stream:
            image = stream.read(IMAGE_SIZE + 1)
    except OSError as error:
        raise ToolError("cannot read image %s: %s" % (arguments.image, error.strerror))
    if len(image) != IMAGE_SIZE:
        raise ToolError("image %s is %s bytes; layout %s needs exactly %d"
                        % (arguments.image, "more than %d" % IMAGE_SIZE if len(image) > IMAGE_SIZE else len(image),
                           arguments.layout, IMAGE_SIZE))
    return port, identity, image, (width, height, frames, interval or NO_INTERVAL)


def hold_gadget(folder):
    """One write at a time: a second writer fails instead of interleaving pages."""
    lock = open(path_in(folder, LOCK_NAME), "a")
    try:
        fcntl.flock(lock.fileno(), fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError as error:
        lock.close()
        if error.errno in (errno.EAGAIN, errno.EACCES):
            raise ToolError("the gadget is busy with another write")
        raise
    return lock


def command_animation_write(folder, arguments):
    identity = read_identity(folder)
    write_noise(identity)
    leave_helper_behind(identity)
    port, identity, image, layout = check_write_arguments(folder, arguments)
    if not arguments.yes and not confirmed():
        raise ToolError("cancelled: nothing was written")
    lock = hold_gadget(folder)
    try:
        write_animation(folder, port, identity, image, layout, arguments)
    finally:
        lock.close()


def write_animation(folder, port, identity, image, layout, arguments):
    old_record = read_flash(folder, LAYOUT_OFFSET, LAYOUT_RECORD_SIZE)
    try:
        write_atomically(arguments.layout_backup, old_record)
    except OSError as error:
        raise ToolError("cannot write the layout backup %s: %s" % (arguments.layout_backup, error.strerror))
    print_line("Layout record backed up to %s" % arguments.layout_backup)

    page_delay = identity.get("page_delay_ms", 0) / 1000.0
    fail_at = identity.get("fail_at_percent")
    stall_at = identity.get("stall_at_percent")
    huge_percent_told = not has_fault(identity, "huge-percent")
    writes_nothing = has_fault(identity, "writes-nothing")
    reported = -1
    descriptor = os.open(path_in(folder, FLASH_NAME), os.O_RDWR)
    try:
        for page in range(ANIMATION_PAGES):
            percent = page * 100 // ANIMATION_PAGES
            if percent != reported:
                print_line("Programming animation: %d%%" % percent)
                reported = percent
                # A gadget told to fail at P % reports P % and then stops confirming pages.
                if fail_at is not None and percent >= fail_at:
                    raise ToolError("page %d was not confirmed by the gadget; %d of %d pages were written"
                                    % (page, page, ANIMATION_PAGES))
                if stall_at is not None and percent >= stall_at:
                    hang()
                if not huge_percent_told and percent >= 50:
                    print_line("Programming animation: 99999999999999999999%")
                    huge_percent_told = True
            if not os.path.exists(port):
                raise ToolError("the gadget was unplugged during the write; %d of %d pages were written"
                                % (page, ANIMATION_PAGES))
            start = page * PAGE_SIZE
            if not writes_nothing:
                os.pwrite(descriptor, stored_page(identity, page, image[start:start + PAGE_SIZE]), start)
            if page_delay:
                time.sleep(page_delay)
        if not os.path.exists(port):
            raise ToolError("the gadget was unplugged before the layout record was written")
        if not writes_nothing:
            os.pwrite(descriptor, layout_record(*layout), LAYOUT_OFFSET)
    finally:
        os.close(descriptor)
    print_line("Programming animation: 100%")

    if not arguments.no_verify:
        verify(folder, image)
    print_line("Animation written: %d pages, layout %s" % (ANIMATION_PAGES, arguments.layout))


def stored_page(identity, page, data):
    """What the flash keeps of a page: the data, or with --fault bad-page one byte off."""
    if page != BAD_PAGE or not has_fault(identity, "bad-page"):
        return data
    return bytes([data[0] ^ 0x01]) + data[1:]


def verify(folder, image):
    """Reads the animation pages back and compares them with the image, page by page."""
    print_line("Verifying animation")
    stored = read_flash(folder, 0, IMAGE_SIZE)
    for page in range(ANIMATION_PAGES):
        start = page * PAGE_SIZE
        if stored[start:start + PAGE_SIZE] != image[start:start + PAGE_SIZE]:
            raise ToolError("verification failed: page %d does not hold what was written" % page)
    print_line("Verified %d pages" % ANIMATION_PAGES)


# sim -------------------------------------------------------------------------------

def command_sim_plug(folder, arguments):
    os.makedirs(folder, mode=0o700, exist_ok=True)
    # /tmp is shared: a folder of that name made by another user is not this user's gadget.
    if os.stat(folder).st_uid != os.getuid():
        raise ToolError("the simulated gadget's folder %s belongs to another user" % folder)
    flash = path_in(folder, FLASH_NAME)
    if not os.path.exists(flash):
        write_atomically(flash, b"\xff" * FLASH_SIZE)  # erased flash
    driver_page = ("%s|%s|%dx%d" % (arguments.controller, arguments.firmware, arguments.width,
                                    arguments.height)).encode("utf-8", "surrogateescape")
    identity = {
        "firmware": arguments.firmware,
        "width": arguments.width,
        "height": arguments.height,
        "controller": arguments.controller,
        "uid": arguments.uid,
        "driver_sha256": hashlib.sha256(driver_page).hexdigest(),
        "page_delay_ms": arguments.page_delay_ms,
        "fail_at_percent": arguments.fail_at_percent,
        "faults": arguments.fault or [],
        "stall_at_percent": arguments.stall_at_percent,
        "noise_mb": arguments.noise_mb,
        "firmware_repeat": arguments.firmware_repeat,
    }
    if arguments.report_port is not None:
        identity["report_port"] = arguments.report_port
    write_atomically(path_in(folder, IDENTITY_NAME), json.dumps(identity, ensure_ascii=False).encode("utf-8"))
    with open(path_in(folder, PORT_NAME), "a"):
        pass
    print_line("plugged in: %s" % path_in(folder, PORT_NAME))


def command_sim_unplug(folder, _arguments):
    try:
        os.unlink(path_in(folder, PORT_NAME))
    except FileNotFoundError:
        pass
    print_line("unplugged")


def command_sim_status(folder, _arguments):
    port = plugged_port(folder)
    print_line("folder: %s" % folder)
    print_line("port: %s" % (port if port else "none (unplugged)"))
    identity = read_identity(folder)
    if identity is not None:
        print_line("identity: %s" % json.dumps(identity, ensure_ascii=False))
    if os.path.exists(path_in(folder, FLASH_NAME)):
        layout = parse_layout_record(read_flash(folder, LAYOUT_OFFSET, LAYOUT_RECORD_SIZE))
        print_line("layout: %s" % (json.dumps(layout) if layout else "none"))


# command line ------------------------------------------------------------------------

class Parser(argparse.ArgumentParser):
    def error(self, message):
        raise ToolError("%s: %s" % (self.prog, message))


def percent(text):
    value = int(text)
    if not 0 <= value <= 100:
        raise argparse.ArgumentTypeError("must be between 0 and 100")
    return value


def non_negative(text):
    value = int(text)
    if value < 0:
        raise argparse.ArgumentTypeError("must not be negative")
    return value


def dimension(text):
    value = int(text)
    if not 1 <= value <= 0xFFFF:
        raise argparse.ArgumentTypeError("must be between 1 and 65535")
    return value


def build_parser():
    parser = Parser(prog="vexa.py", description="ZT-3 device tool (simulated gadget)", allow_abbrev=False)
    parser.add_argument("--port")
    commands = parser.add_subparsers(dest="command", required=True, parser_class=Parser)

    commands.add_parser("info-json", allow_abbrev=False).set_defaults(run=command_info_json)

    write = commands.add_parser("animation-write", allow_abbrev=False)
    write.add_argument("image")
    write.add_argument("--layout", required=True)
    write.add_argument("--layout-backup", required=True)
    write.add_argument("--no-verify", action="store_true")
    write.add_argument("--yes", action="store_true")
    write.add_argument("--frame-interval-ms", type=int)
    write.set_defaults(run=command_animation_write)

    sim = commands.add_parser("sim", allow_abbrev=False)
    actions = sim.add_subparsers(dest="action", required=True, parser_class=Parser)
    plug = actions.add_parser("plug", allow_abbrev=False)
    plug.add_argument("--width", type=dimension, default=160)
    plug.add_argument("--height", type=dimension, default=80)
    plug.add_argument("--controller", default="ST7735S")
    plug.add_argument("--firmware", default="1.4.2")
    plug.add_argument("--uid", default="ZT3A0C1E55D2F7B9046")
    plug.add_argument("--page-delay-ms", type=non_negative, default=0)
    plug.add_argument("--fail-at-percent", type=percent)
    plug.add_argument("--fault", action="append", choices=FAULTS)
    plug.add_argument("--stall-at-percent", type=percent)
    plug.add_argument("--noise-mb", type=non_negative, default=0)
    plug.add_argument("--report-port")
    plug.add_argument("--firmware-repeat", type=non_negative, default=1)
    plug.set_defaults(run=command_sim_plug)
    actions.add_parser("unplug", allow_abbrev=False).set_defaults(run=command_sim_unplug)
    actions.add_parser("status", allow_abbrev=False).set_defaults(run=command_sim_status)
    return parser


def main(argv):
    # Paths may hold any bytes; the output stays valid UTF-8 whatever the locale.
    for stream in (sys.stdout, sys.stderr):
        stream.reconfigure(encoding="utf-8", errors="backslashreplace")
    own_folder = False
    try:
        arguments = build_parser().parse_args(argv)
        if arguments.port is not None and arguments.command != "animation-write":
            raise ToolError("--port only goes with animation-write")
        check_own_folder(state_folder())
        own_folder = True
        arguments.run(state_folder(), arguments)
    except ToolError as error:
        if own_folder and has_fault(read_identity(state_folder()), "invalid-utf8"):
            sys.stderr.buffer.write(b"\xff ")
        print_line("error: %s" % error, sys.stderr)
        return 1
    except OSError as error:
        print_line("error: %s" % error, sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
