"""Reads the automatic-send lamp of the running window over the accessibility bus (AT-SPI), as a
screen reader does, and presses the window's buttons through their actions: the lamp before any
reading, after the state is read as off, and after automatic send is switched on and read again.

Prints one line per state, "<state>: <name> | <description>", and exits 0 when every state says
what it should; 1, saying what it found instead, otherwise. Every wait has a deadline."""

import sys
import time

from atspi_tree import the_window, walk, wait_for as wait_within

LAMP = "自动发送指示灯"
WAIT_S = 20.0


def wait_for(what, find, seconds=WAIT_S):
    return wait_within(what, find, seconds)


def named(root, name, role=None):
    for node, _ in walk(root):
        if node.get_name() == name and (role is None or node.get_role_name() == role):
            return node
    return None


def button(window, frame, caption):
    """The button named `caption` inside the frame titled `frame`."""
    box = named(window, frame)
    return named(box, caption, "push button") if box else None


def press(window, frame, caption):
    target = wait_for(f'button "{caption}" in "{frame}"', lambda: button(window, frame, caption))
    if "Action" not in target.get_interfaces() or not target.do_action(0):
        raise RuntimeError(f'button "{caption}" in "{frame}" could not be pressed')


def lamp_says(window):
    lamp = named(window, LAMP)
    return (lamp.get_name(), lamp.get_description()) if lamp else None


def main():
    window = wait_for("the window on the accessibility bus", the_window, 60)
    failures = 0

    def expect(state, description, once=None, again=None):
        """Does `once`, then `again` every second, until the lamp says `description`."""
        nonlocal failures
        if once:
            once()
        last = [0.0]

        def seen():
            if again and time.monotonic() - last[0] >= 1.0:
                last[0] = time.monotonic()
                again()
            said = lamp_says(window)
            return said if said and said[1] == description else None

        try:
            said = wait_for(f"the lamp saying {description}", seen)
        except TimeoutError:
            said = lamp_says(window) or ("(no lamp)", "")
            failures += 1
            print(f"{state}: {said[0]} | {said[1]}   (expected {LAMP} | {description})")
            return
        print(f"{state}: {said[0]} | {said[1]}")

    # A read that goes out while an earlier request still waits for its reply is pressed again.
    def read():
        press(window, "自动发送功能", "读取自动发送状态")

    expect("not read", "自动发送：未读取")
    expect("off", "自动发送：已关闭", lambda: press(window, "通迅口", "打开串口"), read)
    expect("on", "自动发送：已打开", lambda: press(window, "自动发送功能", "打开自动发送"), read)
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (TimeoutError, RuntimeError) as error:
        print(error, file=sys.stderr)
        sys.exit(1)
