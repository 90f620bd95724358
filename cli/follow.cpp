/*
 * Judges a write by where the transmitter answers afterwards, not by its echo alone.
 * writeAndFollow sends the write, works out the station and rate that should now hold, moves the
 * session there and reads the setting back. If the value is not found there and the station or
 * rate changed, it returns to the old ones and reads again. The remaining functions turn the
 * verdict into text, a session status or a printed value.
 */
#include "follow.h"

#include "baudtable.h"
#include "climessages.h"
#include "output.h"
#include "quotedtext.h"
#include "readings.h"
#include "storedsettings.h"

QString followStatusText(FollowStatus status)
{
    // The last verdict leaves by the break, so the function returns a value on every path without
    // a default that would hide a newly added enumerator from compiler warnings.
    switch (status) {
    case FollowStatus::Applied:
        return QStringLiteral("applied");
    case FollowStatus::NotApplied:
        return QStringLiteral("not applied");
    case FollowStatus::AppliedNotAnswering:
        break;
    }
    return QStringLiteral("applied, not answering");
}

Session::Status sessionStatus(FollowStatus status)
{
    switch (status) {
    case FollowStatus::Applied:
        return Session::Status::Done;
    case FollowStatus::NotApplied:
        return Session::Status::NotApplied;
    case FollowStatus::AppliedNotAnswering:
        break;
    }
    return Session::Status::NotAnswering;
}

ShownValue shownStatus(FollowStatus status)
{
    const QString text = followStatusText(status);
    // Quotes are enough for the JSON form: none of the three texts holds a character that JSON
    // would need escaped.
    return {QStringLiteral("status"), text, QLatin1Char('"') + text + QLatin1Char('"')};
}

namespace {

using Status = Session::Status;

// The value the write leaves in the register: a fixed row (the switch) carries its own.
quint16 writtenValue(const WriteRequest &write)
{
    return write.row->source == ValueSource::Fixed ? write.row->value : write.value;
}

// raw is empty whenever the exchange did not end in Done, so it compares unequal to any written
// value.
struct ReadBack
{
    Status status;
    std::optional<quint16> raw;
};

ReadBack readBack(Session &session, const StoredSetting &stored)
{
    Reading reading;
    const Status status = session.exchange(readRow(stored.setting()), 0, QString(), &reading);
    if (status != Status::Done)
        return {status, std::nullopt};
    return {status, rawValue(stored, reading)};
}

} // namespace

FollowedWrite writeAndFollow(Session &session, const StoredSetting &stored,
                             const WriteRequest &write, const QString &what, bool follow)
{
    using namespace CliMessages;
    FollowedWrite result;
    // If the write fails, or no follow-up is wanted, followed stays empty and the session has not
    // been moved.
    result.status = session.exchange(*write.row, write.value, what);
    if (result.status != Status::Done || !follow)
        return result;

    // The old station and rate are noted before the session moves; they are the way back if the
    // new ones do not answer.
    const quint16 value = writtenValue(write);
    const quint8 oldStation = session.station();
    const qint32 oldRate = session.rate();
    quint8 newStation = oldStation;
    qint32 newRate = oldRate;
    if (stored.row->restore == RestoreStep::StationAddress)
        // An address that no request can carry is reached through station 0 alone.
        newStation = value >= 1 && value <= MaxStation ? quint8(value) : 0;
    else if (stored.row->restore == RestoreStep::Rate && stored.row->codes.find(value))
        newRate = stored.row->codes.find(value)->number;

    const auto finish = [&](FollowStatus status) {
        if (status == FollowStatus::AppliedNotAnswering)
            writeErr(line(notAnswering(what)));
        result.followed = status;
        result.status = sessionStatus(status);
        return result;
    };
    session.setStation(newStation);
    if (newRate != oldRate && (result.status = session.reopen(newRate)) != Status::Done)
        return result;
    const ReadBack there = readBack(session, stored);
    // Silence is evidence here and goes on to the checks below. Another failure, such as a lost
    // port, proves nothing about the setting and is returned without a verdict.
    if (there.status != Status::Done && there.status != Status::NoValidReply) {
        result.status = there.status;
        return result;
    }
    if (there.raw == value)
        return finish(FollowStatus::Applied);
    // Writing address 12 through station 5 gives a second place to ask; writing 5 through station
    // 5 does not, so the first read decides.
    const bool moved = newStation != oldStation || newRate != oldRate;
    if (!moved) {
        if (!there.raw)
            return finish(FollowStatus::AppliedNotAnswering);
        writeErr(line(readsBack(what, shownText(stored, *there.raw))));
        return finish(FollowStatus::NotApplied);
    }

    // Not there as written: the old settings tell whether the write took.
    session.setStation(oldStation);
    if (newRate != oldRate && (result.status = session.reopen(oldRate)) != Status::Done)
        return result;
    const ReadBack before = readBack(session, stored);
    if (before.status != Status::Done && before.status != Status::NoValidReply) {
        result.status = before.status;
        return result;
    }
    if (!before.raw) {
        session.setStation(newStation);
        return finish(FollowStatus::AppliedNotAnswering);
    }
    // Station 0 reaches the transmitter whatever its address: there the value decides.
    if (oldStation == 0 && before.raw == value && newRate == oldRate)
        return finish(FollowStatus::Applied);
    // A reply at the old place means the change is not in force. With an old station other than 0
    // this holds even if the register already shows the new value.
    writeErr(line(stillAnswers(what, oldStation, oldRate)));
    return finish(FollowStatus::NotApplied);
}

void warnIfEveryStation(const CliOptions &options)
{
    if (!options.addressGiven)
        writeErr(CliMessages::line(CliMessages::everyStation()));
}
