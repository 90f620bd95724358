#pragma once

#include "line.h"
#include "networkaddress.h"

#include <QString>
#include <memory>

// The line that reaches `device`: the network line that `address` names (a good one), or else
// this system's serial port of that name.
std::unique_ptr<Line> makeLine(const QString &device, const NetworkAddress &address);
