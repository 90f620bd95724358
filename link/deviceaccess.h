#pragma once

#include "linkfailure.h"

#include <QString>

// Whether this user may open the device node at `device` for reading and writing, as the system
// shows it without opening it, and where not, what would let it: the one account of it that the
// serial line's refusals and doctor's findings both give, each in its own words.
struct DeviceAccess
{
    enum class Permission
    {
        Granted,
        JoinGroup,   // the node's group may read and write it, and this user is not in that group
        OwnerOrRule, // its group may not: only its owner may, or a new rule must give it a group
    };

    bool present = false;
    Permission permission = Permission::Granted;
    QString owner;
    QString group;
    uint mode = 0; // the permission bits

    bool canOpen() const { return present && permission == Permission::Granted; }
    // Why the line cannot be opened, after the device's path; empty where it can.
    QString reason() const;
    // What to do about it, in one line; empty where it can be opened or is not there.
    QString fix() const;
};

DeviceAccess deviceAccess(const QString &device);

// Why the serial device at `device` could not be opened: from its lock file, its node, this
// user's access, and an open of its own that gives the system's error number (without waiting
// for a carrier and without becoming the controlling terminal). `accessRefused`: the serial
// library was refused the device or its lock, which, where nothing else shows, means that
// another program holds it. `libraryText` stands where nothing above says more.
LinkFailure openRefusal(const QString &device, bool accessRefused, const QString &libraryText);
