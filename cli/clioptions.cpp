#include "clioptions.h"

#include "baudtable.h"
#include "climessages.h"
#include "linetiming.h"
#include "networkaddress.h"
#include "seriallink.h"
#include "settings.h"

#include <QRegularExpression>
#include <functional>

namespace {

const QStringList Commands = {QStringLiteral("read"),       QStringLiteral("set"),
                              QStringLiteral("watch"),      QStringLiteral("search"),
                              QStringLiteral("scan"),       QStringLiteral("ports"),
                              QStringLiteral("backup"),     QStringLiteral("restore"),
                              QStringLiteral("commission"), QStringLiteral("doctor")};

// Options that take no value, what each sets, and the commands they are for.
struct FlagOption
{
    const char *name;
    bool CliOptions::*member;
    QStringList commands; // empty: every command
};

const QList<FlagOption> &flagOptions()
{
    static const QList<FlagOption> flags = {
        {"--json", &CliOptions::json, {}},
        {"--monitor", &CliOptions::monitor, {}},
        {"--echo", &CliOptions::echo, {}},
        {"--no-follow", &CliOptions::follow, {QStringLiteral("set"), QStringLiteral("restore")}},
        {"--dry-run", &CliOptions::dryRun, {QStringLiteral("restore")}},
        {"--with-address", &CliOptions::withAddress, {QStringLiteral("restore")}},
        {"--once", &CliOptions::once, {QStringLiteral("commission")}},
    };
    return flags;
}

constexpr qint64 MaxEveryMs = 86400 * 1000;
// The port numbers that a port text can name.
constexpr qint64 HighestPort = 32767;
// The longest path the system opens.
constexpr qsizetype LongestPath = 4095;

// COMn with a port number that maps to a device, or a device's path: anything else would only be
// refused when the port is opened.
bool isPortText(const QString &text)
{
    if (text.startsWith(QLatin1Char('/')))
        return text.size() <= LongestPath && !text.contains(QChar(0));
    if (looksLikeNetworkAddress(text))
        return parseNetworkAddress(text).ok();
    static const QRegularExpression com(
        QRegularExpression::anchoredPattern(QStringLiteral("COM([0-9]+)")),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = com.match(text);
    return match.hasMatch() && readWholeNumber(match.captured(1), 1, HighestPort).has_value();
}

// --help asks for nothing else: it wins over every other argument, mistakes included.
bool asksForHelp(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--"))
            return false;
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help"))
            return true;
    }
    return false;
}

QStringList portRates()
{
    QStringList rates;
    for (qint32 rate : TransmitterRates)
        rates << QString::number(rate);
    return rates;
}

// The rates the search can try: the window's search table.
QList<qint32> searchTable()
{
    return initArr_Long(QString::fromLatin1(BaudTableRates));
}

QString searchTableText()
{
    QStringList rates;
    for (qint32 rate : searchTable())
        rates << QString::number(rate);
    return rates.join(QStringLiteral("、"));
}

// Rates of the search table separated by commas, each once, in the order to try them.
std::optional<QList<qint32>> readRates(const QString &text)
{
    // Digits only: no sign, space or line end around a rate.
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]{1,6}\\z"));
    const QList<qint32> table = searchTable();
    QList<qint32> rates;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const qint32 rate = part.toInt();
        if (!digits.match(part).hasMatch() || !table.contains(rate) || rates.contains(rate))
            return std::nullopt;
        rates << rate;
    }
    return rates;
}

// Seconds with at most three decimals, as milliseconds.
std::optional<qint64> readSeconds(const QString &text)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,5})(?:\\.([0-9]{1,3}))?")));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 ms = match.captured(1).toLongLong() * 1000 +
                      match.captured(2).leftJustified(3, QLatin1Char('0')).toLongLong();
    if (ms > MaxEveryMs)
        return std::nullopt;
    return ms;
}

// "A-B": stations that a request can go to alone, the lower first.
bool takeAddressRange(CliOptions &o, const QString &value)
{
    const QStringList ends = value.split(QLatin1Char('-'));
    if (ends.size() != 2)
        return false;
    const std::optional<qint64> first = readWholeNumber(ends[0], 1, MaxStation);
    const std::optional<qint64> last = readWholeNumber(ends[1], 1, MaxStation);
    if (!first || !last || *first > *last)
        return false;
    o.firstAddress = quint8(*first);
    o.lastAddress = quint8(*last);
    return true;
}

// An option that takes a value: what it takes, and how a value is checked and kept. `take`
// returns false for a value it refuses.
struct ValueOption
{
    QString name;
    QString what;
    std::function<bool(const QString &value)> take;
};

std::function<bool(const QString &)> whole(qint64 min, qint64 max, std::function<void(qint64)> keep)
{
    return [min, max, keep](const QString &value) {
        const std::optional<qint64> number = readWholeNumber(value, min, max);
        if (number)
            keep(*number);
        return number.has_value();
    };
}

QList<ValueOption> valueOptions(CliOptions &o, bool &everyGiven, bool &countGiven, bool &ratesGiven)
{
    using namespace CliMessages;
    QStringList rates = portRates();
    return {
        {QStringLiteral("--port"),
         QStringLiteral("COMn（n 为 1 到 %1，如 COM3）、以 / 开头的设备路径，或 "
                        "rfc2217://主机:端口、socket://主机:端口、modbus-tcp://主机:端口")
             .arg(HighestPort),
         [&o](const QString &value) {
             if (!isPortText(value))
                 return false;
             o.port = value;
             o.portGiven = true;
             return true;
         }},
        {QStringLiteral("--baud"), choices(rates),
         [&o, rates](const QString &value) {
             if (!rates.contains(value))
                 return false;
             o.rate = value.toInt();
             o.rateGiven = true;
             return true;
         }},
        {QStringLiteral("--address"), wholeNumber(0, MaxStation),
         [&o](const QString &value) {
             o.addresses.clear();
             for (const QString &part : value.split(QLatin1Char(','))) {
                 const std::optional<qint64> n = readWholeNumber(part, 0, MaxStation);
                 if (!n || o.addresses.contains(quint8(*n)))
                     return false;
                 o.addresses << quint8(*n);
             }
             o.address = o.addresses.first();
             o.addressGiven = true;
             return true;
         }},
        {QStringLiteral("--from"), wholeNumber(1, 247),
         whole(1, 247, [&o](qint64 n) { o.scanFrom = int(n); })},
        {QStringLiteral("--to"), wholeNumber(1, 247),
         whole(1, 247, [&o](qint64 n) { o.scanTo = int(n); })},
        {QStringLiteral("--read"), QStringLiteral("temps"),
         [&o](const QString &value) {
             o.readTemps = value == QLatin1String("temps");
             return o.readTemps;
         }},
        {QStringLiteral("--window"), wholeNumber(1, 32767),
         whole(1, 32767, [&o](qint64 n) { o.windowMs = n; })},
        {QStringLiteral("--timeout"), QStringLiteral("1 到 32767 之间的毫秒数"),
         whole(1, 32767, [&o](qint64 n) { o.timeoutMs = qint16(n); })},
        {QStringLiteral("--retries"), wholeNumber(0, 100),
         whole(0, 100, [&o](qint64 n) { o.retries = int(n); })},
        {QStringLiteral("--every"), QStringLiteral("0 到 86400 之间的秒数（最多三位小数）"),
         [&o, &everyGiven](const QString &value) {
             const std::optional<qint64> ms = readSeconds(value);
             if (ms)
                 o.everyMs = *ms;
             everyGiven = true;
             return ms.has_value();
         }},
        {QStringLiteral("--rates"),
         QStringLiteral("%1 中的一种或几种，以逗号分隔，每种一次").arg(searchTableText()),
         [&o, &ratesGiven](const QString &value) {
             ratesGiven = true;
             // Every rate of the transmitter, for a scan.
             if (value == QLatin1String("all")) {
                 o.allRates = true;
                 return true;
             }
             const std::optional<QList<qint32>> rates = readRates(value);
             if (rates)
                 o.searchRates = *rates;
             ratesGiven = true;
             return rates.has_value();
         }},
        {QStringLiteral("--count"), wholeNumber(1, 2147483647),
         whole(1, 2147483647,
               [&o, &countGiven](qint64 n) {
                   o.count = n;
                   countGiven = true;
               })},
        {QStringLiteral("--profile"), QStringLiteral("文件名"),
         [&o](const QString &value) {
             o.profile = value;
             return !value.isEmpty();
         }},
        {QStringLiteral("--addresses"), QStringLiteral("站地址范围 A-B（1 到 255，A 不大于 B）"),
         [&o](const QString &value) { return takeAddressRange(o, value); }},
        {QStringLiteral("--report"), QStringLiteral("CSV 文件名"),
         [&o](const QString &value) {
             o.report = value;
             return !value.isEmpty();
         }},
    };
}

// The command word among `arguments`, skipping the options and their values, as the parser
// below reads them; empty when there is none.
QString firstOperand(const QStringList &arguments, const QList<ValueOption> &options)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--"))
            return arguments.value(i + 1);
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() == 1 || argument[1].isDigit())
            return argument;
        const bool takesValue =
            !argument.contains(QLatin1Char('=')) &&
            std::any_of(options.begin(), options.end(),
                        [&argument](const ValueOption &v) { return v.name == argument; });
        if (takesValue)
            ++i;
    }
    return {};
}

// Checks the command and its operands; empty when they are right.
QString takeCommand(CliOptions &o, const QStringList &operands)
{
    using namespace CliMessages;
    if (operands.isEmpty())
        return missingCommand(Commands);
    o.command = operands[0];
    const QStringList rest = operands.mid(1);
    if (o.command == QLatin1String("read")) {
        const QStringList names = settingNames() << QStringLiteral("all");
        if (rest.isEmpty())
            return missingName(o.command, names);
        for (const QString &name : rest) {
            if (!names.contains(name))
                return takes(QStringLiteral("read 的参数名"), choices(names), name);
            for (const QString &one :
                 name == QLatin1String("all") ? settingNames() : QStringList{name})
                if (!o.names.contains(one))
                    o.names << one;
        }
        return {};
    }
    if (o.command == QLatin1String("set")) {
        if (rest.isEmpty())
            return missingName(o.command, writableNames());
        o.setName = rest[0];
        if (rest.size() == 1 && writableNames().contains(o.setName))
            return needsValue(QStringLiteral("set ") + o.setName, whatItTakes(o.setName));
        o.setValue = rest.value(1);
        const QString refusal = writeRequest(o.setName, o.setValue).error;
        if (!refusal.isEmpty())
            return refusal;
        if (rest.size() > 2)
            return extraArgument(QStringLiteral("set ") + o.setName, rest[2]);
        return {};
    }
    if (o.command == QLatin1String("backup") || o.command == QLatin1String("restore")) {
        if (rest.isEmpty() && o.command == QLatin1String("restore"))
            return missingFile(o.command);
        o.file = rest.value(0);
        if (rest.size() > 1)
            return extraArgument(o.command, rest[1]);
        return {};
    }
    if (!Commands.contains(o.command))
        return takes(QStringLiteral("命令"), choices(Commands), o.command);
    if (!rest.isEmpty())
        return extraArgument(o.command, rest[0]);
    return {};
}

} // namespace

qint16 CliOptions::defaultTimeoutMs(qint32 rate)
{
    constexpr qint64 Bits = (8 + 11) * 10;
    // whole milliseconds, rounded up
    return qint16(100 + (2 * Bits * 1000 + rate - 1) / rate);
}

ParsedCommandLine parseCommandLine(const QStringList &arguments)
{
    using namespace CliMessages;
    ParsedCommandLine parsed;
    CliOptions &o = parsed.options;
    bool everyGiven = false;
    bool countGiven = false;
    bool ratesGiven = false;
    o.searchRates = searchTable();
    const QList<ValueOption> options = valueOptions(o, everyGiven, countGiven, ratesGiven);
    const auto mistake = [&parsed](const QString &text) {
        parsed.outcome = ParsedCommandLine::Outcome::Mistake;
        parsed.mistake = text;
        return parsed;
    };

    if (asksForHelp(arguments)) {
        parsed.outcome = ParsedCommandLine::Outcome::Help;
        return parsed;
    }
    QStringList given;
    const QString commandWord = firstOperand(arguments, options);
    QStringList operands;
    QList<FlagOption> flagsGiven;
    QStringList commissionGiven;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--")) {
            operands += arguments.mid(i + 1);
            break;
        }
        // A negative number is an operand, so that `set interval -5` is refused by its range.
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() == 1 ||
            argument[1].isDigit()) {
            operands << argument;
            continue;
        }
        const qsizetype equals =
            argument.startsWith(QLatin1String("--")) ? argument.indexOf('=') : -1;
        const QString name = equals > 0 ? argument.left(equals) : argument;
        if (name == QLatin1String("-h") || name == QLatin1String("--help")) {
            parsed.outcome = ParsedCommandLine::Outcome::Help;
            return parsed;
        }
        if (name == QLatin1String("--version")) {
            parsed.outcome = ParsedCommandLine::Outcome::Version;
            return parsed;
        }
        if (name == QLatin1String("--csv")) {
            // The log file of watch; for the other commands CSV on standard output.
            if (equals > 0)
                o.csvPath = argument.mid(equals + 1);
            else if (commandWord == QLatin1String("watch") && i + 1 < arguments.size())
                o.csvPath = arguments[++i];
            else
                o.csv = true;
            if (equals > 0 && o.csvPath.isEmpty())
                return mistake(needsValue(name, QStringLiteral("文件名")));
            continue;
        }
        const auto flag =
            std::find_if(flagOptions().begin(), flagOptions().end(),
                         [&name](const FlagOption &f) { return name == QLatin1String(f.name); });
        if (flag != flagOptions().end()) {
            if (equals > 0)
                return mistake(QStringLiteral("%1 不带值").arg(name));
            // --no-follow is the one that turns something off.
            o.*(flag->member) = flag->member != &CliOptions::follow;
            flagsGiven << *flag;
            continue;
        }
        const auto option = std::find_if(options.begin(), options.end(),
                                         [&name](const ValueOption &v) { return v.name == name; });
        if (option == options.end())
            return mistake(unknownOption(name));
        QString value;
        if (equals > 0)
            value = argument.mid(equals + 1);
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else
            return mistake(needsValue(name, option->what));
        if (!option->take(value))
            return mistake(takes(name, option->what, value));
        given << name;
        if (name == QLatin1String("--profile") || name == QLatin1String("--addresses") ||
            name == QLatin1String("--report"))
            commissionGiven << name;
    }

    const QString wrong = takeCommand(o, operands);
    if (!wrong.isEmpty())
        return mistake(wrong);
    const QString watch = QStringLiteral("watch");
    const QString scan = QStringLiteral("scan");
    if (o.command != watch && (everyGiven || countGiven))
        return mistake(
            onlyFor(everyGiven ? QStringLiteral("--every") : QStringLiteral("--count"), watch));
    const QString search = QStringLiteral("search");
    if (o.allRates && o.command != scan)
        return mistake(
            takes(QStringLiteral("--rates"),
                  QStringLiteral("%1 中的一种或几种，以逗号分隔，每种一次").arg(searchTableText()),
                  QStringLiteral("all")));
    if (o.command != search && o.command != scan && ratesGiven)
        return mistake(onlyFor(QStringLiteral("--rates"), search + QStringLiteral(" 和 ") + scan));
    if (o.addresses.size() > 1 && o.command != watch)
        return mistake(onlyFor(QStringLiteral("--address 的多个站地址"), watch));
    if (o.addresses.contains(0) && o.addresses.size() > 1)
        return mistake(takes(QStringLiteral("--address"),
                             QStringLiteral("多个站地址时 1 到 %1 之间的整数").arg(MaxStation),
                             QString::number(0)));
    if (!o.csvPath.isEmpty() && o.command != watch)
        return mistake(onlyFor(QStringLiteral("--csv FILE"), watch));
    if (o.csv && o.command != scan)
        return mistake(o.command == watch
                           ? needsValue(QStringLiteral("--csv"), QStringLiteral("日志文件名"))
                           : onlyFor(QStringLiteral("--csv"), scan));
    for (const auto &[isGiven, name] :
         {std::pair{given.contains(QLatin1String("--from")), "--from"},
          std::pair{given.contains(QLatin1String("--to")), "--to"},
          std::pair{o.readTemps, "--read"}})
        if (isGiven && o.command != scan)
            return mistake(onlyFor(QString::fromLatin1(name), scan));
    if (o.windowMs && o.command != scan && o.command != watch)
        return mistake(onlyFor(QStringLiteral("--window"), scan + QStringLiteral(" 和 ") + watch));
    if (o.command == scan) {
        if (ratesGiven && o.rateGiven)
            return mistake(QStringLiteral("--rates 与 --baud 不能同用"));
        if (ratesGiven && !o.allRates)
            o.scanRateList = o.searchRates;
        if (o.scanFrom > o.scanTo)
            return mistake(QStringLiteral("--from %1 大于 --to %2").arg(o.scanFrom).arg(o.scanTo));
        if (o.json && o.csv)
            return mistake(QStringLiteral("--json 与 --csv 不能同用"));
    }
    for (const FlagOption &flag : flagsGiven)
        if (!flag.commands.isEmpty() && !flag.commands.contains(o.command))
            return mistake(onlyFor(QLatin1String(flag.name), choices(flag.commands)));
    const QString commission = QStringLiteral("commission");
    if (o.command != commission && !commissionGiven.isEmpty())
        return mistake(onlyFor(commissionGiven[0], commission));
    if (o.command == commission) {
        for (const char *needed : {"--profile", "--addresses"})
            if (!commissionGiven.contains(QLatin1String(needed)))
                return mistake(missingOption(commission, QLatin1String(needed)));
    }
    // An address whose line's rate the server sets: a rate asked for cannot be had. (A COM entry
    // naming such a line is found out when the port is opened.)
    if ((o.rateGiven || o.command == search || (o.command == scan && ratesGiven)) &&
        parseNetworkAddress(o.port).ok()) {
        const QString fixed = SerialLink::rateFixedReason(o.port);
        if (!fixed.isEmpty())
            return mistake(fixed);
    }
    return parsed;
}

QString helpText()
{
    return QStringLiteral(R"(用法：taven9-cli [选项] 命令 [参数]

在串口上（Modbus RTU）调试和检查 TAVEN9 温度变送器，供脚本和生产线使用：按名称读取和设置
各项参数，查找波特率，连续读取温度。请求和应答与窗口程序 taven9 完全相同。

选项（可写在命令前后）：
  --port PORT      串口：COMn（n 为 1 到 32767），按端口映射查找，与窗口相同；或以 /
                   开头的设备路径；或网络线路 rfc2217://主机:端口、socket://主机:端口、
                   modbus-tcp://主机:端口（默认 COM1）
  --baud RATE      打开串口的波特率（默认 9600），取：
                   %1
  --address N      变送器的站地址，0 到 255；0 为广播地址（默认 0）；watch 可取以逗号
                   分隔的多个站地址（如 1,2,7）
  --timeout MS     每个请求等待应答的毫秒数，1 到 32767（默认：100 加上请求和最长应答在
                   线路上所需时间的两倍，9600 波特时为 %2，115200 波特时为 %3）
  --retries N      无有效应答时重发同一请求的次数，0 到 100（默认 2）
  --json           每个命令输出一个 JSON 对象（watch 每行一个）
  --monitor        把监视框的发送行、接收行和查找行原样写到标准错误输出
  --echo           线路会把发出的请求原样送回（不带回声抑制的两线适配器）：先丢掉每个请求的
                   回声，再接收应答
  --no-follow      set、restore：写入后不读回
  -h, --help       显示本帮助
  --version        显示版本

命令：
  read NAME...     读取参数，NAME 取：
                     temps          三路实时温度
                     address        站地址
                     interval       温度更新时间（秒）
                     baud           变送器的波特率
                     autosend       自动发送功能（on 或 off）
                     protocol       自动发送协议（1 或 2）
                     send-interval  自动发送时间间隔（秒）
                     all            以上全部，依此顺序
  set NAME VALUE   设置参数：
                     address        0 到 65535
                     interval       0 到 65535
                     baud           --baud 所列的波特率，但不支持 43000
                     autosend       on 或 off
                     protocol       1 或 2
                     send-interval  0 到 255
                   新的站地址和波特率在回显之后才生效，之后请用 --address、--baud 新值。
                   回显之后在变送器现在应答的地方读回该参数（新站地址、新波特率，其余
                   参数照旧），输出 status：applied（已生效）、not applied（仍以原设置
                   应答或读回他值，退出状态 4）或 applied, not answering（新旧设置都无
                   应答，退出状态 5）。不给 --address 时发往站地址 0，线路上每一台变送器
                   都会被修改，标准错误输出会给出警告。
  watch            反复读取实时温度，每次一行：
                     --every SECONDS  两次读取开始之间的秒数，可带小数（默认 1）
                     --count N        读取次数（默认：直到被中断）
                     --csv FILE       每次读取写一行到日志文件（逐行写入，追加而不覆盖；
                                      超时、缺失或串口断开写一行缺口）
                     --window MS      多站时每个请求的等待毫秒数（默认：线路时间加 50）
                   --address 给出多个站时，依次在同一线路上读取，每次只有一个请求；无应答
                   的站记为缺失，以逐渐加长的间隔重试，不拖慢其他站；周期短于线路所能
                   承担的（站数 × 每站请求和应答的时间）时拒绝并给出下限
  scan             逐个探测站地址（读寄存器 0x0001 一次，不重发），每个地址输出一个结论：
                   answered、exception（及异常码）、bad-crc（有字节但不是应答）、echo
                   （只收到请求本身）或 silent；开始前在标准错误输出给出预计时间和线路
                   下限，每秒报告进度：
                     --from A --to B  站地址范围（默认 1 到 247）
                     --rates all      依次以变送器的全部波特率扫描，常用的在前；或如
                                      search 的 --rates LIST，只扫这些（不与 --baud 同用）
                     --window MS      每个地址的等待毫秒数（默认：请求和应答的线路时间加
                                      余量；首个应答前余量 50 毫秒，之后为实测应答延迟的
                                      两倍，至少 20 毫秒）
                     --read temps     对应答的站再读取三路温度
                     --json、--csv    每个地址一个 JSON 对象或一行 CSV
                   Ctrl-C 保留已得结果并说明停在何处；有站应答时退出状态 0，否则 1
  search           查找波特率：依次以窗口自动查找的 11 种波特率（300 到 115200）向站地址 0
                   发送与窗口相同的探测请求，每种波特率等待探测请求和应答在线路上所需的
                   时间再加 %4 毫秒（--timeout 给出时改为加该毫秒数）；输出找到的波特率、
                   站地址和温度。线路上只能接一台变送器；不使用 --baud、--address 和
                   --retries。socket:// 和 modbus-tcp:// 线路的波特率在服务器上设定，不能
                   查找：
                     --rates LIST     只试这些波特率，依此顺序，以逗号分隔（如 9600,19200）
  ports            显示端口映射（与 taven9 --ports 相同；--json 时为一个 JSON 对象）
  doctor           检查 --port 为什么打不开或不好用：设备的权限、占用它的程序、适配器的
                   名字和驱动、会占用 USB 串口的服务、线路回声，以及 --baud、--address
                   的变送器应答时的往返时间；每项一行，附修正办法；不给 --port 时检查
                   每个已映射的串口和未映射的适配器；能用时退出码 0，不能用时 3
  backup [FILE]    读取变送器保存的全部参数，写成一个 JSON 文档到 FILE（或标准输出）；
                   任何一项读取失败都不写文件。格式见 taven9-cli(1)
  restore FILE     先检查文件，再列出变送器与文件不同的参数，只写这些：普通参数在前，
                   然后是协议、站地址，波特率最后，每项都读回。文件有误时不发送任何请求
                     --dry-run        只读取，不写入
                     --with-address   也写入文件中的站地址（默认不改站地址）
  commission       生产线：逐台等待出厂设置的变送器（在 --address、--baud 给出的站地址和
                   波特率上，未给出的取默认值；两者都不给时用 search 查找），写入参数
                   文件和范围内下一个未用的站地址，全部读回，在报告中加一行 CSV，然后
                   等这台取下、下一台接上：
                     --profile FILE   要写入的参数（备份文件，或只含部分参数的文件）
                     --addresses A-B  依次分配的站地址，1 到 255
                     --report FILE    报告（CSV）；其中已有的站地址跳过
                     --once           只做一台

输出：
  每个值一行“名称 值”；温度与窗口显示相同，错误值显示为“错误”。
  --json：temps 为三个数（错误值为 null），address、interval、send-interval 为整数，
  baud 为波特率整数，autosend 为 true 或 false，protocol 为 1 或 2；
  search 输出 baud、address 和 temp。列表之外的代码以 baud-code、autosend-code、
  protocol-code 给出原值。读取多项时，文本逐项输出，JSON 在全部读完后输出。
  消息写到标准错误输出。

退出状态：
  0      完成
  1      重发之后仍无有效应答（超时、CRC 错、应答不符），变送器拒绝（异常应答），
         查找未找到变送器，或扫描和多站 watch 中没有任何站应答
  2      用法或参数值错误；此时不发送任何请求
  3      串口无法打开（如被另一个仍在运行的程序锁定），或使用中断开，附窗口程序给出的原因
  4      参数已写入（有回显）但未生效；commission：有变送器未通过校验
  5      参数已写入（有回显），之后新旧设置都无应答
  6      标准输出或标准错误输出无法写入（磁盘已满、已关闭）
  128+N  被信号 N 结束（Ctrl-C 为 130，SIGTERM 143，SIGHUP 129，SIGQUIT 131），串口已
         关闭、锁文件已删除；读取标准输出的程序退出时（如 | head -1）为 141。启动时
         已被忽略的信号（nohup、后台作业）仍然忽略。被中断的 set 可能已被变送器执行，
         请用 read all 确认

端口映射：COMn 打开端口目录中 comn 项所链接的设备（$TAVEN9_PORTS_DIR，或
$XDG_CONFIG_HOME/taven9/ports，或 ~/.config/taven9/ports），没有该项时打开
/dev/ttyS(n-1)。详见 taven9-cli(1)。
)")
        .arg(portRates().join(QLatin1Char(' ')))
        .arg(CliOptions::defaultTimeoutMs(9600))
        .arg(CliOptions::defaultTimeoutMs(115200))
        .arg(LineTiming::ReplyMarginMs);
}
