#pragma once

#include "output.h"
#include "settings.h"

#include <QStringList>

// The values of one command, printed as it asks: a line each as they come, or one JSON object
// once all are there.
class Output
{
public:
    explicit Output(bool json) : m_json(json) {}

    void add(const ShownValue &value)
    {
        if (m_json)
            m_members << QStringLiteral("\"%1\":%2").arg(value.key, value.json);
        else
            writeOut(value.key + QLatin1Char(' ') + value.text + QLatin1Char('\n'));
    }
    void finish()
    {
        if (m_json)
            writeOut(QLatin1Char('{') + m_members.join(QLatin1Char(',')) + QStringLiteral("}\n"));
        m_members.clear();
    }

private:
    bool m_json;
    QStringList m_members;
};
