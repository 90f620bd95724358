#pragma once

#include <QString>
#include <QtGlobal>

// Numbers typed by the operator: decimal, "." as the point, rounded to the nearest integer with
// halves going to the even neighbour. Rounding works on the digits themselves, so no text is
// misread through binary floating point and a number of any length is judged correctly.

enum class NumberError
{
    None,
    Empty,
    NotANumber,
    OutOfRange
};

struct NumberReading
{
    NumberError error = NumberError::None;
    qint64 value = 0;

    bool ok() const { return error == NumberError::None; }
};

// The whole text must be one number: blanks around it, an optional sign, ASCII digits with an
// optional fraction. No exponents, thousands separators, hexadecimal or other digits.
NumberReading readRoundedNumber(const QString &text, qint64 min, qint64 max);

// Reads a number from the start of the text as far as it goes and ignores the rest; a text
// that does not begin with a number reads as 0.
NumberReading readLeadingNumber(const QString &text, qint64 min, qint64 max);

// What the operator typed, cut short so that a pasted screenful still fits a message box.
QString shownInput(const QString &text);

// The operator's message for a rejected field, naming the field and what it takes.
QString invalidNumberMessage(const QString &field, const QString &text, NumberError error,
                             qint64 min, qint64 max);
