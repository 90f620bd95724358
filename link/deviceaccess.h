#pragma once

#include <QString>

// Whether this user may open the device node at `device` for reading and writing, and where not,
// the one-line fix: joining the node's own group where that group may use it, else a udev rule.
struct DeviceAccess
{
    bool present = false;
    bool canOpen = false;
    QString fix; // empty where it can be opened or is not there
};

DeviceAccess deviceAccess(const QString &device);
