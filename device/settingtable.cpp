#include "settingtable.h"

QString codeText(const SettingCode &code)
{
    return code.word ? QLatin1String(code.word) : QString::number(code.number);
}

QString codeJson(const SettingCode &code)
{
    return code.word ? QLatin1String(code.json) : QString::number(code.number);
}
