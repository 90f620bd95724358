"""Lists every control of the running window as a screen reader finds it over the accessibility bus
(AT-SPI): its role, its name and its description, one line each in the order of the tree.

Exits 0 when every control a screen reader stops at has a name, no two of them share one (a
combo box goes by its value), and the names are those below; 1 otherwise, saying which. Every
wait has a deadline."""

import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from atspi_tree import the_window, wait_for, walk  # noqa: E402

WAIT_S = 60.0

R = Atspi.Role
# What an operator works with and a screen reader stops at; frames, labels and the window name
# themselves by their text. A filler placed on the window itself is a control of the window's own
# (the lamp); the other fillers are the inner parts of a control.
CONTROLS = {R.PUSH_BUTTON, R.TEXT, R.ENTRY, R.COMBO_BOX, R.SCROLL_BAR, R.CHECK_BOX,
            R.RADIO_BUTTON, R.SPIN_BUTTON, R.SLIDER}

# Every control shown, with its name, in the order of the tree. On Linux Qt names a combo box by
# its value (its frame labels it); the focus goes to its text, which has the box's name.
EXPECTED = [
    ("combo box", "COM1"),
    ("text", "串口"),
    ("combo box", "9600"),
    ("text", "串口波特率"),
    ("push button", "关闭串口"),
    ("push button", "打开串口"),
    ("push button", "自动查找波特率"),
    ("push button", "停止自动查找"),
    ("text", "站地址"),
    ("text", "实时温度 第一通道"),
    ("text", "实时温度 第二通道"),
    ("text", "实时温度 第三通道"),
    ("push button", "读取实时温度"),
    ("push button", "打开自动发送"),
    ("push button", "关闭自动发送"),
    ("push button", "读取自动发送状态"),
    ("filler", "自动发送指示灯"),
    ("push button", "设置自动发送协议"),
    ("combo box", "请选择"),
    ("text", "自动发送协议"),
    ("push button", "读取自动发送协议"),
    ("push button", "设置站地址"),
    ("text", "新站地址"),
    ("push button", "读取站地址"),
    ("push button", "设置自动发送时间间隔"),
    ("text", "自动发送时间间隔（秒）"),
    ("push button", "读取自动发送时间间隔"),
    ("push button", "设置温度更新时间"),
    ("text", "温度更新时间（秒）"),
    ("push button", "读取温度更新时间"),
    ("push button", "设置设备波特率"),
    ("combo box", "请选择"),
    ("text", "设备波特率"),
    ("push button", "读取设备波特率"),
    ("text", "收发监视"),
    ("scroll bar", "收发监视滚动条"),
]


def labels(node):
    """The names of what labels the node (its frame, for a combo box)."""
    found = []
    for relation in node.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            found += [relation.get_target(i).get_name() for i in range(relation.get_n_targets())]
    return found


def showing(node):
    states = node.get_state_set()
    return states.contains(Atspi.StateType.SHOWING) or states.contains(Atspi.StateType.VISIBLE)


def main():
    def with_controls():
        window = the_window()
        return window if window is not None and window.get_child_count() else None

    try:
        window = wait_for("the window on the accessibility bus", with_controls, WAIT_S)
    except TimeoutError as error:
        print(error, file=sys.stderr)
        return 1

    found, failures, named = [], [], []
    for node, depth in walk(window):
        role = node.get_role()
        name = node.get_name() or ""
        description = node.get_description() or ""
        labelled = labels(node)
        print(f"{'  ' * depth}{node.get_role_name()}: {name}"
              + (f" | {description}" if description else "")
              + (f" (labelled by {', '.join(labelled)})" if labelled else ""))
        parent = node.get_parent()
        if not showing(node) or not (role in CONTROLS or (role == R.FILLER and depth == 1)):
            continue
        found.append((node.get_role_name(), name))
        if not name:
            failures.append(f"a {node.get_role_name()} without a name, in "
                            f"\"{parent.get_name()}\"")
        elif role != R.COMBO_BOX:
            named.append(name)
    for name in sorted({n for n in named if named.count(n) > 1}):
        failures.append(f'{named.count(name)} controls named "{name}"')
    if found != EXPECTED:
        failures.append("the controls are not those expected:\n  found    "
                        + "\n           ".join(f"{r}: {n}" for r, n in found)
                        + "\n  expected " + "\n           ".join(f"{r}: {n}" for r, n in EXPECTED))
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
