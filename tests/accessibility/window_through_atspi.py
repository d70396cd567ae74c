#!/usr/bin/python3
"""The workbench as a screen reader meets it, read through AT-SPI itself.

Run on a private session bus (dbus-run-session) with a display of its own
(tests/support/with_display.py, 1920 × 1080):
starts bin/zt3tool with
a picture named on its command line and a simulated gadget plugged, then reads the
accessible tree, the pop-up's value and text, the progress bar's events through a burn,
the success notice, where the keyboard focus is as the gadget goes and comes back, the
notifications that tell the ends of the conversion and the burn, and the preview's
description as the arrow keys move the framing.

usage: window_through_atspi.py ZT3TOOL VEXA_SCRIPT
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

ZT3TOOL, VEXA = sys.argv[1:3]
WORK = tempfile.mkdtemp(prefix="zt3-atspi-")
TITLE = "ZT-3小工具 v2.5.6"
SECTIONS = ["01 / 设备连接", "02 / 素材与转换", "03 / 输出预览（160 × 80）"]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def pump(seconds):
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.02)


def wait_for(condition, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        pump(0.1)
        try:
            if condition():
                return True
        except Exception:  # the tree is still being built
            pass
    return False


def walk(node):
    yield node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child)


def find(root, role, name=None):
    for node in walk(root):
        if node.getRoleName() == role and (name is None or node.name == name):
            return node
    return None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == "zt3tool" and app.childCount > 0:
            return app
    return None


def focused(node):
    return node.getState().contains(pyatspi.STATE_FOCUSED)


def press(node):
    node.queryAction().doAction(0)


# Events of the progress bar (name and value), focus changes, notifications shown and the
# preview's new descriptions, in order.
events = []


def record(event):
    try:
        source = event.source
        role = source.getRoleName()
        if event.type.startswith("object:state-changed:focused"):
            if event.detail1:
                events.append(("focus", role, source.name))
        elif event.type.startswith("object:state-changed:showing"):
            if event.detail1 and role == "notification":
                events.append(("told", source.name))
        elif event.type.endswith("accessible-description"):
            if role == "image":
                events.append(("described", source.description))
        elif role == "progress bar":
            if event.type.endswith("accessible-name"):
                events.append(("name", source.name))
            else:
                events.append(("value", source.queryValue().currentValue))
    except Exception:
        pass


def gadget(*arguments):
    subprocess.run(["python3", VEXA, "sim", *arguments], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, env=environment, timeout=30)


environment = dict(os.environ, ZT3_SIM_DIR=os.path.join(WORK, "sim"), XDG_DATA_HOME=os.path.join(WORK, "data"),
                   XDG_RUNTIME_DIR=os.path.join(WORK, "run"), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_QPA_PLATFORM="xcb")
os.makedirs(environment["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
picture = os.path.join(WORK, "red.png")
subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                "color=red:size=320x160", "-frames:v", "1", picture], check=True, stdin=subprocess.DEVNULL,
               timeout=60)
gadget("plug", "--uid", "ZT3A0C1E55D2F7B9046", "--page-delay-ms", "1")

pyatspi.Registry.registerEventListener(record, "object:property-change:accessible-name",
                                       "object:property-change:accessible-value", "object:state-changed:focused",
                                       "object:state-changed:showing", "object:property-change:accessible-description")
workbench = subprocess.Popen([ZT3TOOL, picture], stdin=subprocess.DEVNULL, env=environment)
try:
    check(wait_for(lambda: application() is not None), "the workbench is on the bus")
    app = application()
    window = app.getChildAtIndex(0)
    phase = lambda: find(window, "status bar", "素材转换完成，尚未写入")
    check(wait_for(lambda: phase() is not None and find(window, "status bar", "● 设备已连接，可烧写") is not None),
          "the picture is converted and the gadget found")

    # The conversion's end is told as a notification, which a screen reader reads out
    # wherever the focus is; the picture is a still and is described as one.
    told = lambda: [event[1] for event in events if event[0] == "told"]
    check(wait_for(lambda: told() == ["素材转换完成，尚未写入"], 10), "the conversion's end is told: %s" % told())
    preview = find(window, "image", "输出预览")
    check(preview.description.startswith("转换结果：160 × 80，静态图片。") and "帧动画" not in preview.description,
          "the still is described as a still: %s" % preview.description)

    # Roles: the window is a frame, each section a panel named by its title.
    check(window.getRoleName() == "frame" and window.name == TITLE, "the window is a frame named by its title")
    for title in SECTIONS:
        section = find(window, "panel", title)
        check(section is not None, "section %s is a panel named by its title" % title)
    check(find(window, "filler", TITLE) is None, "the window is no filler")

    # The closed pop-up: its choice as text and as value.
    popup = find(window, "combo box", "屏幕方向补偿")
    check(popup is not None, "the orientation pop-up is a named combo box")
    text = popup.queryText()
    check(text.getText(0, -1) == "不补偿（原始数据）", "the closed pop-up's text is its choice")
    check(popup.queryValue().currentValue == 0, "the closed pop-up's value is its choice's index")

    # A launch with a file: the first control has the focus once the conversion ends.
    scan = find(window, "push button", "检测设备")
    check(focused(scan), "the first control has the focus after a launch with a file")

    # The gadget goes and comes back: the focus stays where the user left it.
    del events[:]
    gadget("unplug")
    check(wait_for(lambda: find(window, "status bar", "● 设备未连接") is not None), "the unplug is shown")
    check(wait_for(lambda: find(window, "status bar", "设备已断开") is not None), "the phase says so")
    gadget("plug", "--uid", "ZT3A0C1E55D2F7B9046", "--page-delay-ms", "1")
    check(wait_for(lambda: find(window, "status bar", "● 设备已连接，可烧写") is not None), "the replug is shown")
    check(wait_for(lambda: find(window, "status bar", "设备检测完成") is not None), "the phase agrees")
    pump(1.5)
    check(focused(scan), "the focus stayed on the scan button")
    moves = [event for event in events if event[0] == "focus"]
    check(moves == [], "no focus moved meanwhile: %s" % moves)
    bar = find(window, "progress bar")
    check(bar.name == "设备检测完成" and bar.queryValue().currentValue == 0, "the bar is empty and named by the phase")
    # Framing: the zoom buttons are named, the zoom they set is read as text, the dithering
    # is a toggle, the background pop-up tells its choice, and the note says it all.
    zoom_in = find(window, "push button", "放大")
    check(zoom_in is not None and find(window, "push button", "缩小") is not None, "the zoom buttons are named")
    press(zoom_in)
    zoom = lambda: find(window, "label", "1.25×")
    check(wait_for(lambda: zoom() is not None), "the zoom reads 1.25×")
    check(zoom().description == "缩放倍数", "the zoom's label says what it is")
    dither = find(window, "check box", "抖动")
    check(dither is not None, "the dithering is a check box")
    press(dither)
    check(wait_for(lambda: dither.getState().contains(pyatspi.STATE_CHECKED)), "the toggle tells it is on")
    background = find(window, "combo box", "背景色")
    check(background is not None and background.queryText().getText(0, -1) == "黑色背景",
          "the background pop-up tells its choice")
    note = "手动取景 · 最近邻缩放 · 放大 1.25× · 多余部分裁切 · 不留黑边 · 抖动"
    check(wait_for(lambda: find(window, "label", note) is not None), "the material note tells the framing")
    check(preview is not None and preview.getState().contains(pyatspi.STATE_FOCUSABLE),
          "the preview is an image the keyboard can reach")
    # The arrow keys move the framing and the preview tells where it is now, as it does a
    # zoom.
    check(preview.description.endswith("缩放 1.25×，焦点在左起 50%、上起 50%。"),
          "the preview tells the zoom: %s" % preview.description)
    scan_focus = focused(scan)
    preview.queryComponent().grabFocus()
    check(wait_for(lambda: focused(preview)), "the preview takes the focus")
    # The key as the display's own input (XTest), to the window that has the display's focus.
    del events[:]
    subprocess.run(["xdotool", "key", "Right"], check=True, stdin=subprocess.DEVNULL, timeout=30)
    described = lambda: [event[1] for event in events if event[0] == "described"]
    # Dragging the picture right brings its left part into view: the centre moves left.
    check(wait_for(lambda: any("缩放 1.25×，焦点在左起 4" in text and "上起 50%" in text for text in described()), 10),
          "the right arrow's move is told: %s" % described())
    if scan_focus:
        scan.queryComponent().grabFocus()
        check(wait_for(lambda: focused(scan)), "the focus is back on the scan button")
    press(find(window, "push button", "重置取景"))
    press(dither)
    check(wait_for(lambda: find(window, "label", "1.00×") is not None), "the reset brings the zoom back")

    # A burn: the bar is renamed with each phase and its value changes are told.
    del events[:]
    press(find(window, "push button", "烧写到主板"))
    check(wait_for(lambda: find(app, "push button", "继续") is not None), "the confirmation opens")
    press(find(app, "push button", "继续"))
    check(wait_for(lambda: find(app, "push button", "确定") is not None, 60), "the success notice opens")
    names = [event[1] for event in events if event[0] == "name"]
    values = [event[1] for event in events if event[0] == "value"]
    check(names[:1] == ["准备烧写…"] and names[-1:] == ["完成"] and "正在极速写入动画" in names,
          "the bar's name follows the phase: %s" % (names[:3] + ["…"] + names[-2:]))
    check(len(values) >= 3 and values[-1] == 100 and 50 in [round(v / 10) * 10 for v in values],
          "the bar's value changes are told: %d values, last %s" % (len(values), values[-1:]))
    check(told() == ["烧写完成。"], "the burn's end is told: %s" % told())
    moves = [event for event in events if event[0] == "focus" and event[1] == "image"]
    check(moves == [], "the focus never went to the preview during the burn: %s" % moves)

    # The notice stays while a screen reader listens, and says nothing about closing.
    notice = find(app, "push button", "确定")
    pump(6)
    check(find(app, "push button", "确定") is not None, "the success notice is still there after 6 seconds")
    check(not any("5 秒" in (node.name or "") for node in walk(app)), "the notice promises no countdown")
    press(notice)
    check(wait_for(lambda: find(app, "push button", "确定") is None), "the notice closes when dismissed")

finally:
    workbench.terminate()
    try:
        workbench.wait(10)
    except subprocess.TimeoutExpired:
        workbench.kill()
        workbench.wait()
    shutil.rmtree(WORK, ignore_errors=True)

print("%d failed" % len(failures))
sys.exit(1 if failures else 0)
