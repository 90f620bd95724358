// Writes the bash completion of taven9-cli from its template: the names that read and set take,
// and the values of the settings that take a list of them, as the settings table gives them.
//   taven9-completion TEMPLATE OUTPUT

#include "settingtable.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>

// Returns 2 for a wrong argument count, 1 when a file or the template fails, and 0 only after the
// output is committed.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: taven9-completion TEMPLATE OUTPUT\n", stderr);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "taven9-completion: %s: %s\n", argv[1], qPrintable(in.errorString()));
        return 1;
    }
    QString text = QString::fromUtf8(in.readAll());

    // The live temperatures go into the readable names alone, so they are completed for reading
    // but not for setting.
    QStringList names = {QLatin1String(LiveTemperaturesName)};
    QStringList writable;
    QStringList values;
    for (const SettingRow &row : SettingTable) {
        names << QLatin1String(row.name);
        writable << QLatin1String(row.name);
        QStringList words;
        // A row without a writable code gets no case line of its own, though its name still stands
        // in both name lists.
        for (const SettingCode &code : row.codes)
            if (code.writable)
                words << codeText(code);
        // Passing both texts to one arg() call fills %1 and %2 in a single pass, so a percent sign
        // inside a name or value is not taken for a place marker.
        if (!words.isEmpty())
            values << QStringLiteral("            %1) mapfile -t COMPREPLY < <(compgen -W \"%2\" "
                                     "-- \"$cur\") ;;")
                          .arg(QLatin1String(row.name), words.join(QLatin1Char(' ')));
    }
    // The marker includes its twelve leading spaces because each generated line brings the same
    // indentation; otherwise the first line would be indented twice.
    const QString marker = QStringLiteral("            # @SET_VALUES@");
    // QString::replace does nothing when it finds no match, so a missing marker has to be caught
    // here.
    if (!text.contains(marker) || !text.contains(QLatin1String("@SETTING_NAMES@")) ||
        !text.contains(QLatin1String("@WRITABLE_NAMES@"))) {
        std::fprintf(stderr, "taven9-completion: %s lacks a place for the settings\n", argv[1]);
        return 1;
    }
    text.replace(marker, values.join(QLatin1Char('\n')));
    text.replace(QLatin1String("@SETTING_NAMES@"), names.join(QLatin1Char(' ')));
    text.replace(QLatin1String("@WRITABLE_NAMES@"), writable.join(QLatin1Char(' ')));

    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    const QByteArray bytes = text.toUtf8();
    // QSaveFile replaces the target only in commit(), which runs only after a full write, so a
    // failure leaves an earlier output as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        std::fprintf(stderr, "taven9-completion: %s: %s\n", argv[2], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
