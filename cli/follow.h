#pragma once

#include "session.h"
#include "settings.h"

#include <QString>

struct StoredSetting;

// How a write fared once the transmitter was read back where it should now answer: the new
// station for an address, the new rate for a rate, as before for any other setting.
enum class FollowStatus
{
    Applied,             // it answers there and holds the value
    NotApplied,          // it still answers as before, or holds another value
    AppliedNotAnswering, // the echo came, and then nothing answers, there or as before
};

// "applied", "not applied", "applied, not answering": the same in text and in JSON.
QString followStatusText(FollowStatus status);
Session::Status sessionStatus(FollowStatus status);
// As `set` prints it: the key "status".
ShownValue shownStatus(FollowStatus status);

struct FollowedWrite
{
    Session::Status status = Session::Status::Done; // of the write, or of the reads after it
    std::optional<FollowStatus> followed;           // when the write was echoed and followed
};

// Sends `write` of `stored` and, with `follow`, reads the setting back: the session is left at
// the station and rate where the transmitter answered (the new ones when none did). `what`
// names the write in messages.
FollowedWrite writeAndFollow(Session &session, const StoredSetting &stored,
                             const WriteRequest &write, const QString &what, bool follow);

// The warning for writes without --address: station 0 reaches every transmitter on the line.
void warnIfEveryStation(const CliOptions &options);
