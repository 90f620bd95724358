#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>

// Comma-separated decimal numbers, each rounded to the nearest integer with halves to even.
QList<qint32> initArr_Long(const QString &sArr);

// The rates the auto-search tries, in order; filled once at start-up and read-only afterwards.
extern QList<qint32> BaudTable;

// The list the window fills BaudTable from.
inline const char BaudTableRates[] = "300,600,1200,2400,4800,9600,19200,38400,56000,57600,115200";

// The last index the search tries.
inline quint8 lastSearchIndex()
{
    return quint8(BaudTable.isEmpty() ? 0 : BaudTable.size() - 1);
}

// 9600's place in BaudTable, and its code in the transmitter's list alike.
inline constexpr int Rate9600Index = 5;

// The transmitter's baud-rate codes: code n is the rate at index n, as the window's list of the
// transmitter's rate (bt) holds them.
inline constexpr std::array<qint32, 12> TransmitterRates = {
    300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 43000, 56000, 57600, 115200};
// The code of 43000, which the transmitter knows and the tool does not support.
inline constexpr int UnsupportedRateCode = 8;
static_assert(TransmitterRates[Rate9600Index] == 9600);
