#pragma once

#include <QtGlobal>
#include <functional>

// A 32-bit millisecond counter that wraps after 2^32 ms; compare readings by unsigned
// subtraction only.
using TickSource = std::function<quint32()>;

quint32 monotonicTicks();
