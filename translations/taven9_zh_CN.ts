<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AutoSearch</name>
    <message>
        <source>Not found<byte value="xd"/>
Check that the hardware is connected properly<byte value="xd"/>
</source>
        <translation>未找到<byte value="xd"/>
请确定硬件连接是否正常<byte value="xd"/>
</translation>
    </message>
</context>
<context>
    <name>BusMessages</name>
    <message>
        <source>scanning station addresses %1–%2 (through a Modbus TCP gateway): each address waits for the gateway&apos;s reply, %3 s at most; the gateway answers an address without a station with exception 0B, so the time taken depends on the gateway&apos;s own wait, about %4 s at most</source>
        <translation>扫描站地址 %1–%2（经 Modbus TCP 网关）：每个地址等待网关的应答，至多 %3 秒；无站的地址由网关答以异常 0B，所需时间取决于网关自己的等待时间，最多约 %4 秒</translation>
    </message>
    <message>
        <source>scanning station addresses %1–%2 at %3 baud: about %4 s expected (%5), %6 s at least on the line (10 bits a byte for requests and replies, one after the other)</source>
        <translation>扫描站地址 %1–%2，波特率 %3：预计约 %4 秒（%5），线路下限 %6 秒（请求和应答每字节 10 位，一个接一个）</translation>
    </message>
    <message>
        <source>scanning: %1 baud, address %2 (%3–%4), %5 found, about %6 s left</source>
        <translation>扫描中：%1 波特，地址 %2（%3–%4），已找到 %5 个，约剩 %6 秒</translation>
    </message>
    <message>
        <source>scan interrupted: stopped at %1 baud, address %2, with %3 found before (see above)</source>
        <translation>扫描被中断：停在 %1 波特、地址 %2，此前已找到 %3 个（见上）</translation>
    </message>
    <message>
        <source>scan done: stations answering: %1, in %2 s</source>
        <translation>扫描完成：%1 个站应答，用时 %2 秒</translation>
    </message>
    <message>
        <source>station %1 answered the probe but gave no temperatures (%2)</source>
        <translation>站 %1 应答了探测，但未给出温度（%2）</translation>
    </message>
    <message>
        <source>no reply</source>
        <translation>无应答</translation>
    </message>
    <message>
        <source>--every %1 s is too short: %2 stations at %3 baud need at least %4 ms a round (one request and reply a station, plus the wait margin); give %4 ms or more</source>
        <translation>--every %1 秒太短：%2 个站在 %3 波特下每轮至少需要 %4 毫秒（每站一次请求和应答加等待余量），请取 %4 毫秒或更长</translation>
    </message>
    <message>
        <source>station %1 does not answer, logged as missing; trying again in %2 s</source>
        <translation>站 %1 无应答，记为缺失；%2 秒后再试</translation>
    </message>
    <message>
        <source>station %1 answers again</source>
        <translation>站 %1 又有应答了</translation>
    </message>
    <message>
        <source>--csv %1: cannot be written (%2); no request was sent</source>
        <translation>--csv %1：无法写入（%2），未发送任何请求</translation>
    </message>
    <message>
        <source>the port went away: a gap is recorded, and it is opened again every second</source>
        <translation>串口断开，记下缺口，每秒重试打开</translation>
    </message>
    <message>
        <source>a pseudo-terminal, whose bytes pass at once</source>
        <translation>伪终端，字节即刻传过</translation>
    </message>
    <message>
        <source>a built-in UART (driver %1), which passes received bytes on within %2 characters</source>
        <translation>内置 UART（驱动 %1），收到的字节在 %2 个字符时间内交出</translation>
    </message>
    <message>
        <source>an FTDI adapter, whose latency_timer is %1 ms</source>
        <translation>FTDI 适配器，其 latency_timer 为 %1 毫秒</translation>
    </message>
    <message>
        <source>an FTDI adapter whose latency_timer cannot be read, which may hold received bytes for up to 16 ms</source>
        <translation>FTDI 适配器，其 latency_timer 无法读取，收到的字节可能被扣留最多 16 毫秒</translation>
    </message>
    <message>
        <source>a USB adapter (driver %1), which may hold received bytes for up to 16 ms</source>
        <translation>USB 适配器（驱动 %1），收到的字节可能被扣留最多 16 毫秒</translation>
    </message>
    <message>
        <source>a port of unknown kind, which may hold received bytes for up to 16 ms</source>
        <translation>类型不明的设备，收到的字节可能被扣留最多 16 毫秒</translation>
    </message>
    <message>
        <source>a line over the network</source>
        <translation>网络线路</translation>
    </message>
    <message>
        <source>each address waits the line time plus %1 ms until a station has answered, then a margin of %2 ms for %3; twice the longest delay a station shows, if that is more</source>
        <translation>有站应答之前，每个地址等待线路时间加 %1 毫秒，之后加 %2 毫秒余量，端口为%3；若各站实测最长延迟的两倍更长，则取该值</translation>
    </message>
    <message>
        <source>each address waits the line time plus a margin of %1 ms for %2; twice the longest delay a station shows, if that is more</source>
        <translation>每个地址等待线路时间加 %1 毫秒余量，端口为%2；若各站实测最长延迟的两倍更长，则取该值</translation>
    </message>
    <message>
        <source>note: --window %1 ms is shorter than the %2 ms that the port&apos;s FTDI adapter holds received bytes (its latency_timer): each station&apos;s first reply comes late, and the margin grows then</source>
        <translation>注意：--window %1 毫秒短于端口的 FTDI 适配器扣留收到字节的 %2 毫秒（其 latency_timer）：各站的首个应答会晚到，余量随之增大</translation>
    </message>
    <message>
        <source>each address waits the line time plus the margin that --window gives, %1 ms; twice the longest delay a station shows, if that is more</source>
        <translation>每个地址等待线路时间加 --window 所给的余量 %1 毫秒；若各站实测最长延迟的两倍更长，则取该值</translation>
    </message>
    <message>
        <source>station %1 answered after its wait, %2 ms beyond the line time: the margin is now %3 ms, and it is asked again</source>
        <translation>站 %1 在等待结束后才应答，比线路时间晚 %2 毫秒：余量改为 %3 毫秒，重新询问该站</translation>
    </message>
    <message>
        <source>station %1 answered after its wait, %2 ms beyond the line time: the margin is now %3 ms, and addresses %1–%4 are asked again</source>
        <translation>站 %1 在等待结束后才应答，比线路时间晚 %2 毫秒：余量改为 %3 毫秒，重新询问地址 %1–%4</translation>
    </message>
    <message>
        <source>a line over the network, whose round trip is %1 ms</source>
        <translation>网络线路，往返时间 %1 毫秒</translation>
    </message>
</context>
<context>
    <name>Chart</name>
    <message>
        <source>No readings in this range</source>
        <translation>此时段内没有读数</translation>
    </message>
</context>
<context>
    <name>ChartView</name>
    <message>
        <source>Temperature chart</source>
        <translation>温度曲线图</translation>
    </message>
    <message>
        <source>Left and Right move back and forward in time, + and - zoom, Home shows everything, End goes to the latest reading</source>
        <translation>左右方向键在时间上后退、前进，+ 和 - 缩放，Home 显示全部，End 转到最新读数</translation>
    </message>
</context>
<context>
    <name>CliCommands</name>
    <message>
        <source>%1: station addresses %2-%3 have all been used</source>
        <translation>%1：站地址 %2-%3 都已用过</translation>
    </message>
    <message>
        <source>all of the above, in this order</source>
        <translation>以上全部，依此顺序</translation>
    </message>
    <message>
        <source>reads settings; NAME is one of:</source>
        <translation>读取参数，NAME 取：</translation>
    </message>
    <message>
        <source>sets a setting:</source>
        <translation>设置参数：</translation>
    </message>
    <message>
        <source>A new station address and baud rate take effect after the echo; then use the new values with --address and --baud. After the echo the setting is read back where the transmitter now answers (the new station address, the new baud rate, the old ones for the other settings), and status gives: applied, not applied (still answers with the old settings or reads back another value, exit status 4) or applied, not answering (no reply with either the new or the old settings, exit status 5). Without --address the request goes to station address 0, every transmitter on the line is changed, and standard error gives a warning.</source>
        <translation>新的站地址和波特率在回显之后才生效，之后请用 --address、--baud 新值。回显之后在变送器现在应答的地方读回该参数（新站地址、新波特率，其余参数照旧），输出 status：applied（已生效）、not applied（仍以原设置应答或读回他值，退出状态 4）或 applied, not answering（新旧设置都无应答，退出状态 5）。不给 --address 时发往站地址 0，线路上每一台变送器都会被修改，标准错误输出会给出警告。</translation>
    </message>
    <message>
        <source>reads the live temperatures again and again, one line each time:</source>
        <translation>反复读取实时温度，每次一行：</translation>
    </message>
    <message>
        <source>Where --address gives several stations, they are read one after the other on the same line, one request at a time; a station that does not answer is logged as missing and tried again at growing intervals, without slowing the others; a period shorter than the line can carry (stations × the time of a station&apos;s request and reply) is refused, with the lowest one given</source>
        <translation>--address 给出多个站时，依次在同一线路上读取，每次只有一个请求；无应答的站记为缺失，以逐渐加长的间隔重试，不拖慢其他站；周期短于线路所能承担的（站数 × 每站请求和应答的时间）时拒绝并给出下限</translation>
    </message>
    <message>
        <source>finds the baud rate: sends the window&apos;s probe to station address 0 at each of the 11 rates of the window&apos;s automatic search (300 to 115200) in turn, each rate waiting the time the probe and its reply take on the line plus %1 ms (plus the milliseconds --timeout gives, where given); gives the baud rate, station address and temperatures found. Only one transmitter may be on the line; --baud, --address and --retries are not used. The rate of socket:// and modbus-tcp:// lines is set on the server and cannot be searched:</source>
        <translation>查找波特率：依次以窗口自动查找的 11 种波特率（300 到 115200）向站地址 0 发送与窗口相同的探测请求，每种波特率等待探测请求和应答在线路上所需的时间再加 %1 毫秒（--timeout 给出时改为加该毫秒数）；输出找到的波特率、站地址和温度。线路上只能接一台变送器；不使用 --baud、--address 和 --retries。socket:// 和 modbus-tcp:// 线路的波特率在服务器上设定，不能查找：</translation>
    </message>
    <message>
        <source>probes the station addresses one by one (reads register 0x0001 once, no retries) and gives one finding for each address: answered, exception (with its code), bad-crc (bytes, but no reply), echo (only the request itself came back) or silent; before it starts, standard error gives the time expected and the line&apos;s lower bound, and every second the progress:</source>
        <translation>逐个探测站地址（读寄存器 0x0001 一次，不重发），每个地址输出一个结论：answered、exception（及异常码）、bad-crc（有字节但不是应答）、echo（只收到请求本身）或 silent；开始前在标准错误输出给出预计时间和线路下限，每秒报告进度：</translation>
    </message>
    <message>
        <source>Ctrl-C keeps the results so far and says where it stopped; exit status 0 when a station answered, 1 otherwise</source>
        <translation>Ctrl-C 保留已得结果并说明停在何处；有站应答时退出状态 0，否则 1</translation>
    </message>
    <message>
        <source>shows the port map (as taven9 --ports does; with --json one JSON object)</source>
        <translation>显示端口映射（与 taven9 --ports 相同；--json 时为一个 JSON 对象）</translation>
    </message>
    <message>
        <source>reads every setting the transmitter keeps and writes them as one JSON document to FILE (or standard output); no file is written when any read fails. The format: see taven9-cli(1)</source>
        <translation>读取变送器保存的全部参数，写成一个 JSON 文档到 FILE（或标准输出）；任何一项读取失败都不写文件。格式见 taven9-cli(1)</translation>
    </message>
    <message>
        <source>checks the file first, then lists the settings in which the transmitter differs from the file and writes only these: the ordinary settings first, then the protocol, the station address, the baud rate last, each read back. A wrong file sends no request at all</source>
        <translation>先检查文件，再列出变送器与文件不同的参数，只写这些：普通参数在前，然后是协议、站地址，波特率最后，每项都读回。文件有误时不发送任何请求</translation>
    </message>
    <message>
        <source>production line: waits for one transmitter after another with its factory settings (at the station address and baud rate that --address and --baud give, the defaults for what they do not; found by search when neither is given), writes the settings file and the next unused station address of the range, reads everything back, adds a CSV line to the report, and then waits until this one is taken off and the next one is on the line:</source>
        <translation>生产线：逐台等待出厂设置的变送器（在 --address、--baud 给出的站地址和波特率上，未给出的取默认值；两者都不给时用 search 查找），写入参数文件和范围内下一个未用的站地址，全部读回，在报告中加一行 CSV，然后等这台取下、下一台接上：</translation>
    </message>
    <message>
        <source>checks why --port does not open or does not work well: the device&apos;s permissions, the program that holds it, the adapter&apos;s name and driver, services that take USB serial ports, the line&apos;s echo, and the round trip when the transmitter at --baud and --address answers; one finding a line, each with its fix; without --port it checks every mapped port and the adapters not mapped; exit status 0 when the port can be used and the transmitter answered, 1 when it can be used and nothing answered, 3 when it cannot be used</source>
        <translation>检查 --port 为什么打不开或不好用：设备的权限、占用它的程序、适配器的名字和驱动、会占用 USB 串口的服务、线路回声，以及 --baud、--address 的变送器应答时的往返时间；每项一行，附修正办法；不给 --port 时检查每个已映射的串口和未映射的适配器；能用且变送器应答时退出码 0，能用但无人应答时 1，不能用时 3</translation>
    </message>
    <message>
        <source>shows the serial ports (as taven9 --ports does; with --json one JSON object)</source>
        <translation>显示串口（与 taven9 --ports 相同；--json 时为一个 JSON 对象）</translation>
    </message>
</context>
<context>
    <name>CliMessages</name>
    <message>
        <source>See taven9-cli --help for usage.
</source>
        <translation>用法见 taven9-cli --help
</translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation>%1 或 %2</translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message>
        <source>%1 takes %2, not &quot;%3&quot;</source>
        <translation>%1 取 %2，不是“%3”</translation>
    </message>
    <message>
        <source>a whole number from %1 to %2</source>
        <translation>%1 到 %2 之间的整数</translation>
    </message>
    <message>
        <source>%1 needs a value: %2</source>
        <translation>%1 缺少值：取 %2</translation>
    </message>
    <message>
        <source>unknown option &quot;%1&quot;</source>
        <translation>未知选项“%1”</translation>
    </message>
    <message>
        <source>no command given: %1</source>
        <translation>缺少命令：%1</translation>
    </message>
    <message>
        <source>%1 needs a setting name: %2</source>
        <translation>%1 缺少参数名：%2</translation>
    </message>
    <message>
        <source>%1 takes no further argument: &quot;%2&quot;</source>
        <translation>%1 不带更多参数：“%2”</translation>
    </message>
    <message>
        <source>%1 is only for %2</source>
        <translation>%1 只用于 %2</translation>
    </message>
    <message>
        <source>%1 needs a file name</source>
        <translation>%1 缺少文件名</translation>
    </message>
    <message>
        <source>%1 needs %2</source>
        <translation>%1 需要 %2</translation>
    </message>
    <message>
        <source> … (%1 bytes in all)</source>
        <translation> …（共 %1 字节）</translation>
    </message>
    <message>
        <source>no reply within %1 ms</source>
        <translation>等待 %1 毫秒无应答</translation>
    </message>
    <message>
        <source>the bytes received fail the CRC check: %1</source>
        <translation>收到的字节未通过 CRC 校验：%1</translation>
    </message>
    <message>
        <source>the reply does not match the registers read: %1</source>
        <translation>应答与读取的寄存器不符：%1</translation>
    </message>
    <message>
        <source>the reply is not the echo of the request: %1</source>
        <translation>应答不是请求的回显：%1</translation>
    </message>
    <message>
        <source>illegal function</source>
        <translation>非法功能</translation>
    </message>
    <message>
        <source>illegal data address</source>
        <translation>非法数据地址</translation>
    </message>
    <message>
        <source>illegal data value</source>
        <translation>非法数据值</translation>
    </message>
    <message>
        <source>slave device failure</source>
        <translation>从站设备故障</translation>
    </message>
    <message>
        <source>gateway: the path to the transmitter is unavailable</source>
        <translation>网关：通往变送器的路径不可用</translation>
    </message>
    <message>
        <source>gateway: the transmitter did not respond</source>
        <translation>网关：变送器没有应答</translation>
    </message>
    <message>
        <source>unknown exception</source>
        <translation>未知异常</translation>
    </message>
    <message>
        <source>the Modbus TCP gateway reports an error (exception reply %1, exception code %2: %3)</source>
        <translation>Modbus TCP 网关报告错误（异常应答 %1，异常码 %2：%3）</translation>
    </message>
    <message>
        <source>the transmitter refused the request (exception reply %1, exception code %2: %3)</source>
        <translation>变送器拒绝了请求（异常应答 %1，异常码 %2：%3）</translation>
    </message>
    <message>
        <source>%1: no valid reply (%2)</source>
        <translation>%1：无有效应答（%2）</translation>
    </message>
    <message>
        <source>%1: no valid reply to any of %2 requests (the last: %3)</source>
        <translation>%1：共发送 %2 次，均无有效应答（最后一次：%3）</translation>
    </message>
    <message>
        <source>bytes came in at %1 baud, but none of them was a valid reply: several transmitters on the line may have answered station address 0 at once (the search takes one only); for several, use scan</source>
        <translation>在 %1 波特收到了字节，但都不是有效应答：线路上可能有多台变送器同时应答站地址 0（查找只能接一台），多台时请用 scan</translation>
    </message>
    <message>
        <source>warning: no --address given: the request goes to station address 0, and every transmitter on the line will be changed</source>
        <translation>警告：没有给出 --address，请求发往站地址 0，线路上的每一台变送器都会被修改</translation>
    </message>
    <message>
        <source>%1: not applied, the transmitter still answers at station address %2, %3 baud</source>
        <translation>%1：未生效，变送器仍以站地址 %2、%3 波特应答</translation>
    </message>
    <message>
        <source>%1: not applied, the transmitter reads back %2</source>
        <translation>%1：未生效，变送器读回 %2</translation>
    </message>
    <message>
        <source>%1: echoed, but then no reply with either the new or the old settings</source>
        <translation>%1：已回显，之后以新旧设置都无应答</translation>
    </message>
    <message>
        <source>%1: interrupted. The write request had gone out: the transmitter may have carried it out or may not have received it; read the current values back with read all</source>
        <translation>%1：已中断。写入请求已发出，变送器可能已执行，也可能没有收到；请用 read all 读回当前值</translation>
    </message>
    <message>
        <source>cannot write to standard output: %1</source>
        <translation>无法写入标准输出：%1</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>only a reply to an earlier request came (before this request could have crossed the line), and was dropped: %1</source>
        <translation>只来了对更早请求的应答（在本请求能传完线路之前到达），已丢弃：%1</translation>
    </message>
    <message>
        <source>only the request itself came back (a 2-wire adapter without echo suppression? add --echo): %1</source>
        <translation>只收回了请求本身（不带回声抑制的两线适配器？请加 --echo）：%1</translation>
    </message>
    <message>
        <source>the reply came from station address %1, not %2: %3</source>
        <translation>应答来自站地址 %1，不是 %2：%3</translation>
    </message>
</context>
<context>
    <name>CliOptions</name>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message>
        <source>COMn (n from 1 to %1, such as COM3), a device&apos;s path starting with /, or rfc2217://HOST:PORT, socket://HOST:PORT, modbus-tcp://HOST:PORT</source>
        <translation>COMn（n 为 1 到 %1，如 COM3）、以 / 开头的设备路径，或 rfc2217://主机:端口、socket://主机:端口、modbus-tcp://主机:端口</translation>
    </message>
    <message>
        <source>milliseconds from 1 to 32767</source>
        <translation>1 到 32767 之间的毫秒数</translation>
    </message>
    <message>
        <source>seconds from 0 to 86400 (at most three decimals)</source>
        <translation>0 到 86400 之间的秒数（最多三位小数）</translation>
    </message>
    <message>
        <source>one or more of %1, separated by commas, each once</source>
        <translation>%1 中的一种或几种，以逗号分隔，每种一次</translation>
    </message>
    <message>
        <source>a file name</source>
        <translation>文件名</translation>
    </message>
    <message>
        <source>a CSV file name</source>
        <translation>CSV 文件名</translation>
    </message>
    <message>
        <source>the setting name of read</source>
        <translation>read 的参数名</translation>
    </message>
    <message>
        <source>the command</source>
        <translation>命令</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 不带值</translation>
    </message>
    <message>
        <source>several station addresses in --address</source>
        <translation>--address 的多个站地址</translation>
    </message>
    <message>
        <source>a log file name</source>
        <translation>日志文件名</translation>
    </message>
    <message>
        <source>--rates and --baud cannot be used together</source>
        <translation>--rates 与 --baud 不能同用</translation>
    </message>
    <message>
        <source>--from %1 is above --to %2</source>
        <translation>--from %1 大于 --to %2</translation>
    </message>
    <message>
        <source>--json and --csv cannot be used together</source>
        <translation>--json 与 --csv 不能同用</translation>
    </message>
    <message>
        <source>a station address from %1 to %2 (%3 reaches every transmitter at once; %4 to %5 are reserved, but reach a unit that was set there)</source>
        <translation>%1 到 %2 之间的站地址（%3 同时发给每一台变送器；%4 到 %5 为保留地址，但仍能访问设在那里的变送器）</translation>
    </message>
    <message>
        <source>station addresses from %1 to %2 separated by commas, such as 1,2,7 (%3 to %4 are reserved, but reach a unit that was set there; %5, every transmitter at once, only alone)</source>
        <translation>以逗号分隔的 %1 到 %2 之间的站地址，如 1,2,7（%3 到 %4 为保留地址，但仍能访问设在那里的变送器；%5 同时发给每一台变送器，只能单独使用）</translation>
    </message>
    <message>
        <source>a range of station addresses A-B (%1 to %2, A not above B)</source>
        <translation>站地址范围 A-B（%1 到 %2，A 不大于 B）</translation>
    </message>
    <message>
        <source>--address: station address %1 reaches every transmitter at once, and cannot be one of several: &quot;%2&quot;</source>
        <translation>--address：站地址 %1 同时发给每一台变送器，不能与其他站地址一起使用：“%2”</translation>
    </message>
    <message>
        <source>--address names station address %1 twice: &quot;%2&quot;</source>
        <translation>--address 两次给出站地址 %1：“%2”</translation>
    </message>
    <message>
        <source>the port: COMn (n from 1 to %1), looked up in the port map as the window does; or a device&apos;s path starting with /; or a line over the network, rfc2217://HOST:PORT, socket://HOST:PORT, modbus-tcp://HOST:PORT (default COM1)</source>
        <translation>串口：COMn（n 为 1 到 %1），按端口映射查找，与窗口相同；或以 / 开头的设备路径；或网络线路 rfc2217://主机:端口、socket://主机:端口、modbus-tcp://主机:端口（默认 COM1）</translation>
    </message>
    <message>
        <source>the baud rate the port is opened at (default 9600), one of: %1</source>
        <translation>打开串口的波特率（默认 9600），取：%1</translation>
    </message>
    <message>
        <source>several station addresses separated by commas (such as 1,2,7), each once</source>
        <translation>以逗号分隔的多个站地址（如 1,2,7），每个一次</translation>
    </message>
    <message>
        <source>the transmitter&apos;s station address, %1 to %2 (default %3, the broadcast address: every transmitter answers it and takes a write to it); %4 to %5 are reserved, but are taken, to reach a unit that another tool set there and give it an address from %1 to %2</source>
        <translation>变送器的站地址，%1 到 %2（默认 %3，即广播地址：每一台变送器都应答它，也都执行发给它的写入）；%4 到 %5 为保留地址，但也接受，以便访问被其他工具设在那里的变送器，再给它设一个 %1 到 %2 之间的地址</translation>
    </message>
    <message>
        <source>milliseconds each request waits for its reply, 1 to 32767 (default: 100 plus twice the time the request and the longest reply take on the line, %1 at 9600 baud, %2 at 115200 baud)</source>
        <translation>每个请求等待应答的毫秒数，1 到 32767（默认：100 加上请求和最长应答在线路上所需时间的两倍，9600 波特时为 %1，115200 波特时为 %2）</translation>
    </message>
    <message>
        <source>how often the same request is sent again when no valid reply comes, 0 to 100 (default 2)</source>
        <translation>无有效应答时重发同一请求的次数，0 到 100（默认 2）</translation>
    </message>
    <message>
        <source>one JSON object for each command (one a line for watch)</source>
        <translation>每个命令输出一个 JSON 对象（watch 每行一个）</translation>
    </message>
    <message>
        <source>writes the monitor&apos;s send, receive and search lines to standard error as they are</source>
        <translation>把监视框的发送行、接收行和查找行原样写到标准错误输出</translation>
    </message>
    <message>
        <source>the line sends each request back as it went out (a 2-wire adapter without echo suppression): each request&apos;s echo is dropped before the reply is received</source>
        <translation>线路会把发出的请求原样送回（不带回声抑制的两线适配器）：先丢掉每个请求的回声，再接收应答</translation>
    </message>
    <message>
        <source>shows this help</source>
        <translation>显示本帮助</translation>
    </message>
    <message>
        <source>shows the version</source>
        <translation>显示版本</translation>
    </message>
    <message>
        <source>no reading back after the write</source>
        <translation>写入后不读回</translation>
    </message>
    <message>
        <source>seconds between the starts of two reads, decimals allowed (default 1)</source>
        <translation>两次读取开始之间的秒数，可带小数（默认 1）</translation>
    </message>
    <message>
        <source>how many reads (default: until interrupted)</source>
        <translation>读取次数（默认：直到被中断）</translation>
    </message>
    <message>
        <source>the first station address of the scan, %1 to %2 (default %1)</source>
        <translation>扫描的第一个站地址，%1 到 %2（默认 %1）</translation>
    </message>
    <message>
        <source>the last station address of the scan, %1 to %2 (default %2)</source>
        <translation>扫描的最后一个站地址，%1 到 %2（默认 %2）</translation>
    </message>
    <message>
        <source>with several stations, milliseconds each request waits (default: the line time plus 50)</source>
        <translation>多站时每个请求的等待毫秒数（默认：线路时间加 50）</translation>
    </message>
    <message>
        <source>also reads the three temperatures of stations that answer</source>
        <translation>对应答的站再读取三路温度</translation>
    </message>
    <message>
        <source>one CSV line for each address instead of text (--json: one JSON object for each; not both)</source>
        <translation>每个地址输出一行 CSV，代替文本（--json：每个地址一个 JSON 对象；两者不能同用）</translation>
    </message>
    <message>
        <source>one line a read in a log file (written line by line, appended, never overwritten; a timeout, a missing station or a lost port writes a gap line)</source>
        <translation>每次读取写一行到日志文件（逐行写入，追加而不覆盖；超时、缺失或串口断开写一行缺口）</translation>
    </message>
    <message>
        <source>only reads, writes nothing</source>
        <translation>只读取，不写入</translation>
    </message>
    <message>
        <source>writes the file&apos;s station address too (by default the station address is not changed)</source>
        <translation>也写入文件中的站地址（默认不改站地址）</translation>
    </message>
    <message>
        <source>the settings to write (a backup file, or a file with some of the settings only)</source>
        <translation>要写入的参数（备份文件，或只含部分参数的文件）</translation>
    </message>
    <message>
        <source>the station addresses to hand out in turn, %1 to %2</source>
        <translation>依次分配的站地址，%1 到 %2</translation>
    </message>
    <message>
        <source>only one transmitter</source>
        <translation>只做一台</translation>
    </message>
    <message>
        <source>done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>no valid reply after the retries (timeout, CRC error, wrong reply), the transmitter refused (exception reply), the search found no transmitter, or no station answered a scan or a watch of several stations</source>
        <translation>重发之后仍无有效应答（超时、CRC 错、应答不符），变送器拒绝（异常应答），查找未找到变送器，或扫描和多站 watch 中没有任何站应答</translation>
    </message>
    <message>
        <source>the port cannot be opened (such as locked by another program still running), or it went away while in use, with the reason the window gives</source>
        <translation>串口无法打开（如被另一个仍在运行的程序锁定），或使用中断开，附窗口程序给出的原因</translation>
    </message>
    <message>
        <source>the setting was written (echoed) but did not take effect; commission: a transmitter failed its check</source>
        <translation>参数已写入（有回显）但未生效；commission：有变送器未通过校验</translation>
    </message>
    <message>
        <source>the setting was written (echoed), then no reply with either the new or the old settings</source>
        <translation>参数已写入（有回显），之后新旧设置都无应答</translation>
    </message>
    <message>
        <source>Usage: taven9-cli [options] command [arguments]</source>
        <translation>用法：taven9-cli [选项] 命令 [参数]</translation>
    </message>
    <message>
        <source>Commissions and checks TAVEN9 temperature transmitters over a serial line (Modbus RTU), for scripts and production lines: reads and sets each setting by name, finds the baud rate, reads the temperatures continuously. Requests and replies are exactly those of the window, taven9.</source>
        <translation>在串口上（Modbus RTU）调试和检查 TAVEN9 温度变送器，供脚本和生产线使用：按名称读取和设置各项参数，查找波特率，连续读取温度。请求和应答与窗口程序 taven9 完全相同。</translation>
    </message>
    <message>
        <source>Options (before or after the command):</source>
        <translation>选项（可写在命令前后）：</translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation>命令：</translation>
    </message>
    <message>
        <source>Output:</source>
        <translation>输出：</translation>
    </message>
    <message>
        <source>One line &quot;name value&quot; for each value; temperatures as the window shows them, an error value as &quot;error&quot;.
--json: temps are three numbers (null for an error value), address, interval and send-interval are whole numbers, baud is the baud rate as a whole number, autosend is true or false, protocol is 1 or 2; search gives baud, address and temp. Codes outside these lists come as their raw values in baud-code, autosend-code and protocol-code. When several settings are read, text comes setting by setting, JSON once all have been read. Messages go to standard error.</source>
        <translation>每个值一行“名称 值”；温度与窗口显示相同，错误值显示为“错误”。
--json：temps 为三个数（错误值为 null），address、interval、send-interval 为整数，baud 为波特率整数，autosend 为 true 或 false，protocol 为 1 或 2；search 输出 baud、address 和 temp。列表之外的代码以 baud-code、autosend-code、protocol-code 给出原值。读取多项时，文本逐项输出，JSON 在全部读完后输出。消息写到标准错误输出。</translation>
    </message>
    <message>
        <source>Exit status:</source>
        <translation>退出状态：</translation>
    </message>
    <message>
        <source>ended by signal N (130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP, 131 for SIGQUIT), with the port closed and its lock file removed; 141 when the program reading standard output ends (as | head -1 does). Signals ignored at the start (nohup, a background job) stay ignored. An interrupted set may have been carried out by the transmitter: check with read all</source>
        <translation>被信号 N 结束（Ctrl-C 为 130，SIGTERM 143，SIGHUP 129，SIGQUIT 131），串口已关闭、锁文件已删除；读取标准输出的程序退出时（如 | head -1）为 141。启动时已被忽略的信号（nohup、后台作业）仍然忽略。被中断的 set 可能已被变送器执行，请用 read all 确认</translation>
    </message>
    <message>
        <source>Port map: COMn opens the device that the entry comn of the ports directory links to ($TAVEN9_PORTS_DIR, else $XDG_CONFIG_HOME/taven9/ports, else ~/.config/taven9/ports), and /dev/ttyS(n-1) where there is no such entry. See taven9-cli(1).</source>
        <translation>端口映射：COMn 打开端口目录中 comn 项所链接的设备（$TAVEN9_PORTS_DIR，或 $XDG_CONFIG_HOME/taven9/ports，或 ~/.config/taven9/ports），没有该项时打开 /dev/ttyS(n-1)。详见 taven9-cli(1)。</translation>
    </message>
    <message>
        <source>tries only these rates, in this order, separated by commas (such as 9600,19200; default: all eleven, from 300 up)</source>
        <translation>只试这些波特率，依此顺序，以逗号分隔（如 9600,19200；默认：全部 11 种，从 300 起）</translation>
    </message>
    <message>
        <source>all: scans at each of the transmitter&apos;s baud rates in turn, the common ones first; or, as for search, a LIST of rates, only these (not with --baud; default: the rate of --baud alone)</source>
        <translation>all：依次以变送器的全部波特率扫描，常用的在前；或如 search，给出波特率列表 LIST，只扫这些（不与 --baud 同用；默认：只用 --baud 的波特率）</translation>
    </message>
    <message>
        <source>the report (CSV); station addresses already in it are skipped (default: none, the rows go to standard output only)</source>
        <translation>报告（CSV）；其中已有的站地址跳过（默认：无，各行只写到标准输出）</translation>
    </message>
    <message>
        <source>the margin in milliseconds that each address waits beyond the line time of its request and reply (default: from the port: 2 ms on a pseudo-terminal, 4 characters more on a built-in UART, an FTDI adapter&apos;s latency_timer and 2 ms, 20 ms on other adapters and lines); twice the longest delay a station shows, if that is more</source>
        <translation>每个地址在其请求和应答的线路时间之外再等待的余量毫秒数（默认：由端口决定：伪终端 2 毫秒，内置 UART 再加 4 个字符的时间，FTDI 适配器为 latency_timer 加 2 毫秒，其他适配器和线路 20 毫秒）；若各站实测最长延迟的两倍更长，则取该值</translation>
    </message>
    <message>
        <source>a mistake in the usage or in a value, or a file that is refused (not a regular file, a link that is not followed, a damaged backup or profile, a log that takes nothing); no request is sent then</source>
        <translation>用法或参数值有误，或文件被拒绝（不是普通文件、不跟随的链接、已损坏的备份或参数文件、什么都写不进的日志）；此时不发送任何请求</translation>
    </message>
    <message>
        <source>standard output or standard error cannot be written (disk full, closed), or a log, report or backup lost what was to go into it</source>
        <translation>标准输出或标准错误输出无法写入（磁盘已满、已关闭），或日志、报告、备份丢了应写入的内容</translation>
    </message>
    <message>
        <source>publishes each reading and gap to an MQTT broker: mqtt://[USER@]HOST[:PORT]/PREFIX (port 1883), or mqtts://... with TLS (port 8883); each station&apos;s latest as JSON to PREFIX/STATION and online or offline to PREFIX/status, retained; a broker that is away does not stop the watch; no password in the URL (see --mqtt-password-file)</source>
        <translation>把每次读数和缺口发布到 MQTT 代理服务器：mqtt://[USER@]HOST[:PORT]/PREFIX（端口 1883），或带 TLS 的 mqtts://...（端口 8883）；每个站的最新读数以 JSON 发往 PREFIX/STATION，online 或 offline 发往 PREFIX/status，均为保留消息；代理服务器不在时监视照常进行；URL 中不写密码（见 --mqtt-password-file）</translation>
    </message>
    <message>
        <source>with mqtts://, the CA certificates (PEM) that the broker&apos;s certificate must come from (default: the system&apos;s)</source>
        <translation>用于 mqtts://：代理服务器的证书必须由其签发的 CA 证书（PEM）（默认：系统的 CA）</translation>
    </message>
    <message>
        <source>the broker&apos;s password: the first line of FILE, which other users must not be able to read (default: $TAVEN9_MQTT_PASSWORD, if set); the URL names the user</source>
        <translation>代理服务器的密码：FILE 的第一行，其他用户必须无法读取该文件（默认：$TAVEN9_MQTT_PASSWORD，如已设置）；用户名写在 URL 中</translation>
    </message>
    <message>
        <source>Prometheus metrics of each station (temperatures, up, last reading, counters of requests, time-outs, bad replies and port losses) in FILE, replaced whole after each round, for node-exporter&apos;s textfile collector (a name ending in .prom)</source>
        <translation>把每个站的 Prometheus 指标（温度、是否在线、最后读数时间，以及请求、超时、错误应答和串口断开的计数）写入 FILE，每轮之后整体替换，供 node-exporter 的 textfile 收集器读取（文件名以 .prom 结尾）</translation>
    </message>
    <message>
        <source>COMn (n from 1 to %1, such as COM3; also by its device name, \\.\COM3), or rfc2217://HOST:PORT, socket://HOST:PORT, modbus-tcp://HOST:PORT</source>
        <translation>COMn（n 为 1 到 %1，如 COM3；也可写设备名 \\.\COM3），或 rfc2217://主机:端口、socket://主机:端口、modbus-tcp://主机:端口</translation>
    </message>
    <message>
        <source>the port: COMn (n from 1 to %1), the system&apos;s serial port of that number, also written as its device name \\.\COMn; or a line over the network, rfc2217://HOST:PORT, socket://HOST:PORT, modbus-tcp://HOST:PORT (default COM1)</source>
        <translation>串口：COMn（n 为 1 到 %1），即系统中该编号的串口，也可写设备名 \\.\COMn；或网络线路 rfc2217://主机:端口、socket://主机:端口、modbus-tcp://主机:端口（默认 COM1）</translation>
    </message>
    <message>
        <source>ended by Ctrl+C or Ctrl+Break, with the port closed (scan prints what it found first). An interrupted set may have been carried out by the transmitter: check with read all</source>
        <translation>被 Ctrl+C 或 Ctrl+Break 结束，串口已关闭（scan 先输出已找到的站）。被中断的 set 可能已被变送器执行，请用 read all 确认</translation>
    </message>
    <message>
        <source>Ports: COMn is the system&apos;s serial port of that number, as the Device Manager lists it under &quot;Ports (COM &amp; LPT)&quot; and taven9-cli ports shows it; a USB adapter gets its number there when it is first plugged in.</source>
        <translation>串口：COMn 即系统中该编号的串口，与设备管理器“端口 (COM 和 LPT)”下所列及 taven9-cli ports 所示相同；USB 适配器在第一次插入时在那里得到编号。</translation>
    </message>
</context>
<context>
    <name>Commission</name>
    <message>
        <source>station addresses %1-%2 are all used up</source>
        <translation>站地址 %1-%2 已全部用完</translation>
    </message>
    <message>
        <source>waiting for a transmitter (searching for the baud rate)…</source>
        <translation>等待变送器（查找波特率）……</translation>
    </message>
    <message>
        <source>waiting for a transmitter with factory settings (station address %1, %2 baud)…</source>
        <translation>等待出厂设置的变送器（站地址 %1，%2 波特）……</translation>
    </message>
    <message>
        <source>found a transmitter (station address %1, %2 baud), setting station address %3</source>
        <translation>找到变送器（站地址 %1，%2 波特），设为站地址 %3</translation>
    </message>
    <message>
        <source>station address %1: %2, in %3 ms</source>
        <translation>站地址 %1：%2，用时 %3 毫秒</translation>
    </message>
    <message>
        <source>take this transmitter off and connect the next one</source>
        <translation>请取下这台变送器，接上下一台</translation>
    </message>
    <message>
        <source>the transmitter has been taken off</source>
        <translation>变送器已取下</translation>
    </message>
    <message>
        <source>%1; the row of station address %2 is not in the report (it is on standard output), commissioning stops</source>
        <translation>%1；站地址 %2 的这一行没有写进报告（在标准输出上），停止批量调试</translation>
    </message>
</context>
<context>
    <name>DeviceAccess</name>
    <message>
        <source>sudo adduser $USER %1, then log in again</source>
        <translation>sudo adduser $USER %1，然后重新登录</translation>
    </message>
    <message>
        <source>the device&apos;s group may not read and write it: a udev rule must give it a group that may, such as GROUP=&quot;dialout&quot;, MODE=&quot;0660&quot;</source>
        <translation>该设备的组不能读写，需要一条 udev 规则给它一个可读写的组，如 GROUP=&quot;dialout&quot;, MODE=&quot;0660&quot;</translation>
    </message>
</context>
<context>
    <name>Doctor</name>
    <message>
        <source>a character device</source>
        <translation>字符设备</translation>
    </message>
    <message>
        <source>a regular file</source>
        <translation>普通文件</translation>
    </message>
    <message>
        <source>a directory</source>
        <translation>目录</translation>
    </message>
    <message>
        <source>another kind of file</source>
        <translation>其他文件</translation>
    </message>
    <message>
        <source>%1: does not exist</source>
        <translation>%1：不存在</translation>
    </message>
    <message>
        <source>plug in the adapter, or see the port map with taven9 --ports</source>
        <translation>插上适配器，或用 taven9 --ports 查看端口映射</translation>
    </message>
    <message>
        <source>%1: %2, owner %3, group %4, mode %5, this user %6 read and write it</source>
        <translation>%1：%2，属于用户 %3，组 %4，权限 %5，当前用户%6读写</translation>
    </message>
    <message>
        <source>can</source>
        <translation>可以</translation>
    </message>
    <message>
        <source>cannot</source>
        <translation>不能</translation>
    </message>
    <message>
        <source>choose a serial device, such as /dev/ttyUSB0</source>
        <translation>选择一个串口设备，如 /dev/ttyUSB0</translation>
    </message>
    <message>
        <source>held by process %1%2 (lock file %3)</source>
        <translation>被进程 %1%2占用（锁文件 %3）</translation>
    </message>
    <message>
        <source> (program %1)</source>
        <translation>（程序 %1）</translation>
    </message>
    <message>
        <source>close that program, or wait until it closes the port</source>
        <translation>关闭该程序，或等它关闭串口</translation>
    </message>
    <message>
        <source>the process %2 of lock file %1 is no longer running; opening the port replaces it</source>
        <translation>锁文件 %1 的进程 %2 已不在运行，打开时会取代它</translation>
    </message>
    <message>
        <source>no program holds it</source>
        <translation>没有程序占用</translation>
    </message>
    <message>
        <source>%1 (no serial number: its name is not unique, and its COM number changes in another USB socket)</source>
        <translation>%1（没有序列号：它的名字不唯一，换一个 USB 口后串口号会变）</translation>
    </message>
    <message>
        <source>no name of it under %1 (not a USB adapter)</source>
        <translation>%1 下没有它的名字（不是 USB 适配器）</translation>
    </message>
    <message>
        <source>no driver information</source>
        <translation>没有驱动信息</translation>
    </message>
    <message>
        <source>latency_timer is %1 ms: replies arrive up to that much later</source>
        <translation>latency_timer 为 %1 毫秒：应答最多晚到这么久</translation>
    </message>
    <message>
        <source>latency_timer is %1 ms</source>
        <translation>latency_timer 为 %1 毫秒</translation>
    </message>
    <message>
        <source>brltty is installed: it takes some USB serial adapters (such as CH340, CP210x)</source>
        <translation>brltty 已安装，它会占用一些 USB 串口适配器（如 CH340、CP210x）</translation>
    </message>
    <message>
        <source>where no braille display is used: sudo apt-get remove brltty</source>
        <translation>不用盲文点显器时：sudo apt-get remove brltty</translation>
    </message>
    <message>
        <source>ModemManager is installed: it probes a newly plugged USB serial port for a few seconds</source>
        <translation>ModemManager 已安装，新插上的 USB 串口会被它探测几秒钟</translation>
    </message>
    <message>
        <source>sudo systemctl disable --now ModemManager, or give the adapter ENV{ID_MM_DEVICE_IGNORE}=&quot;1&quot; in a udev rule</source>
        <translation>sudo systemctl disable --now ModemManager，或用 udev 规则给适配器设 ENV{ID_MM_DEVICE_IGNORE}=&quot;1&quot;</translation>
    </message>
    <message>
        <source>no service that takes USB serial ports (brltty, ModemManager)</source>
        <translation>没有会占用 USB 串口的服务（brltty、ModemManager）</translation>
    </message>
    <message>
        <source>deal with the reason above, then try again</source>
        <translation>按上面的原因处理后再试</translation>
    </message>
    <message>
        <source>opened at %1 baud</source>
        <translation>以 %1 波特打开</translation>
    </message>
    <message>
        <source>the line sends each request back (a 2-wire adapter without echo suppression)</source>
        <translation>线路把请求原样送回（不带回声抑制的两线适配器）</translation>
    </message>
    <message>
        <source>add --echo</source>
        <translation>加上 --echo</translation>
    </message>
    <message>
        <source>the line does not send requests back</source>
        <translation>线路不回送请求</translation>
    </message>
    <message>
        <source>find the baud rate with taven9-cli search; check the wiring and the station address</source>
        <translation>用 taven9-cli search 查找波特率，检查接线和站地址</translation>
    </message>
    <message>
        <source>station address %1 answers: %2 round trips, p50 %3 ms, p99 %4 ms, %5 ms on the line</source>
        <translation>站地址 %1 应答：%2 次往返 p50 %3 毫秒，p99 %4 毫秒，线路上需 %5 毫秒</translation>
    </message>
    <message>
        <source>     fix: %1
</source>
        <translation>     修正：%1
</translation>
    </message>
    <message>
        <source>port %1 can be used
</source>
        <translation>串口 %1 可以使用
</translation>
    </message>
    <message>
        <source>port %1 cannot be used
</source>
        <translation>串口 %1 不能使用
</translation>
    </message>
    <message>
        <source>latency_timer cannot be read (%1)</source>
        <translation>无法读取 latency_timer（%1）</translation>
    </message>
    <message>
        <source>latency_timer reads &quot;%1&quot;, not a time from 1 to 255 ms</source>
        <translation>latency_timer 读出“%1”，不是 1 到 255 毫秒之间的时间</translation>
    </message>
    <message>
        <source>station address %1 does not answer at %2 baud%3</source>
        <translation>站地址 %1 在 %2 波特时没有应答%3</translation>
    </message>
    <message>
        <source>: the gateway answers that nothing is there (exception %1)</source>
        <translation>：网关答复那里没有站（异常 %1）</translation>
    </message>
    <message>
        <source>: bytes came, but no valid reply (%1)</source>
        <translation>：收到了字节，但没有有效应答（%1）</translation>
    </message>
    <message>
        <source>check the baud rate (taven9-cli search) and the wiring; on a bus, that no two stations share the address</source>
        <translation>检查波特率（taven9-cli search）和接线；总线上检查是否有两个站用同一地址</translation>
    </message>
    <message>
        <source>: station address %1 answered instead (%2)</source>
        <translation>：应答的是站地址 %1（%2）</translation>
    </message>
    <message>
        <source>give the transmitter&apos;s own address with --address %1</source>
        <translation>用 --address %1 给出变送器自己的站地址</translation>
    </message>
    <message>
        <source>: the reply does not answer the read (%1)</source>
        <translation>：应答与所读的不符（%1）</translation>
    </message>
    <message>
        <source>; </source>
        <translation>；</translation>
    </message>
    <message>
        <source>port %1 can be used, but nothing answered on it
</source>
        <translation>串口 %1 可以使用，但上面没有应答
</translation>
    </message>
    <message>
        <source>, but it is %1</source>
        <translation>，但它是%1</translation>
    </message>
</context>
<context>
    <name>FileMessages</name>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1; a backup goes to a regular file or to standard output</source>
        <translation>%1；备份只写到普通文件或标准输出</translation>
    </message>
    <message>
        <source>%1; no backup written</source>
        <translation>%1；未写入备份</translation>
    </message>
    <message>
        <source>%1; settings are read from a regular file or from standard input (-)</source>
        <translation>%1；参数只从普通文件或标准输入（-）读取</translation>
    </message>
    <message>
        <source>%1; rows go to a regular file or to standard output (-)</source>
        <translation>%1；各行只写到普通文件或标准输出（-）</translation>
    </message>
    <message numerus="yes">
        <source>--csv %1: %n row(s) could not be written (%2); the watch goes on, and says so at most once a minute</source>
        <translation>
            <numerusform>--csv %1：有 %n 行无法写入（%2）；监视继续进行，此消息每分钟最多提示一次</numerusform>
        </translation>
    </message>
    <message>
        <source>--csv %1: can be written again</source>
        <translation>--csv %1：又可以写入了</translation>
    </message>
    <message numerus="yes">
        <source>--csv %1: %n row(s) could not be written to the log</source>
        <translation>
            <numerusform>--csv %1：有 %n 行未能写入日志</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LinkMessages</name>
    <message>
        <source>the port is already open</source>
        <translation>串口已打开</translation>
    </message>
    <message>
        <source>the port is open: its number cannot be changed</source>
        <translation>串口已打开，不能更换串口号</translation>
    </message>
    <message>
        <source>no such port number (they start at 1)</source>
        <translation>没有这个串口号（从 1 起）</translation>
    </message>
    <message>
        <source>neither a port number nor a device&apos;s path (give COMn, such as COM3, or a device&apos;s path starting with /, such as /dev/ttyUSB0)</source>
        <translation>不是串口号，也不是设备路径（请输入 COMn，如 COM3，或以 / 开头的设备路径，如 /dev/ttyUSB0）</translation>
    </message>
    <message>
        <source>unsupported settings %1</source>
        <translation>不支持的设置 %1</translation>
    </message>
    <message>
        <source>the device went away or no longer responds</source>
        <translation>设备已断开或不再响应</translation>
    </message>
    <message>
        <source>Error opening the port<byte value="xd"/>
Port: %1<byte value="xd"/>
<byte value="xd"/>
%2</source>
        <translation>打开串口出错<byte value="xd"/>
串口号：%1<byte value="xd"/>
<byte value="xd"/>
%2</translation>
    </message>
    <message>
        <source>Error closing the port</source>
        <translation>关闭串口出错</translation>
    </message>
    <message>
        <source>the port is in use by another program</source>
        <translation>串口已被其他程序占用</translation>
    </message>
    <message>
        <source> (process %1)</source>
        <translation>（进程号 %1）</translation>
    </message>
    <message>
        <source> (process %1, program %2)</source>
        <translation>（进程号 %1，程序 %2）</translation>
    </message>
    <message>
        <source> (lock file %1, process %2 is no longer running)</source>
        <translation>（锁文件 %1，进程号 %2 已不在运行）</translation>
    </message>
    <message>
        <source>no permission to use the port (add this user to the group %1: sudo adduser $USER %1, then log in again)</source>
        <translation>没有权限使用该串口（请把当前用户加入 %1 组：sudo adduser $USER %1，然后重新登录）</translation>
    </message>
    <message>
        <source>no permission to use the port (the device belongs to user %1, group %2, mode %3; use it as user %1, or ask the administrator for a udev rule that gives it a group that may read and write it, such as GROUP=&quot;dialout&quot;, MODE=&quot;0660&quot;)</source>
        <translation>没有权限使用该串口（设备属于用户 %1，组 %2，权限 %3；请以用户 %1 使用，或请管理员用 udev 规则给它一个可读写的组，如 GROUP=&quot;dialout&quot;, MODE=&quot;0660&quot;）</translation>
    </message>
    <message>
        <source>no permission to reach the path (a directory on the way does not let this user in)</source>
        <translation>没有权限访问该路径（路径上的目录不允许当前用户访问）</translation>
    </message>
    <message>
        <source>the symbolic links form a loop or are nested too deep: no device found (check and mend the links with ls -l)</source>
        <translation>符号链接构成循环或层数过多，找不到设备（请用 ls -l 检查并改正这些链接）</translation>
    </message>
    <message>
        <source>no such serial device</source>
        <translation>没有这个串口设备</translation>
    </message>
    <message>
        <source>not a serial device</source>
        <translation>不是串口设备</translation>
    </message>
    <message>
        <source>not a serial device: the device is no terminal, and no baud rate can be set (choose a serial port such as /dev/ttyS*, /dev/ttyUSB* or /dev/ttyACM*)</source>
        <translation>不是串口设备：该设备不是终端设备，不能设置波特率（请选择 /dev/ttyS*、/dev/ttyUSB* 或 /dev/ttyACM* 之类的串口）</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>The port went away<byte value="xd"/>
Port: %1<byte value="xd"/>
<byte value="xd"/>
%2</source>
        <translation>串口已断开<byte value="xd"/>
串口号：%1<byte value="xd"/>
<byte value="xd"/>
%2</translation>
    </message>
    <message>
        <source>%1: port number out of range (1 to 32767)</source>
        <translation>%1: 串口号超出范围（1 到 32767）</translation>
    </message>
    <message>
        <source>the port map&apos;s entry for this port is not there (the adapter unplugged?)</source>
        <translation>串口映射中该串口的映射项不在（适配器已拔下？）</translation>
    </message>
    <message>
        <source>not a port number (give COMn, such as COM3, or its device name \\.\COMn)</source>
        <translation>不是串口号（请输入 COMn，如 COM3，或其设备名 \\.\COMn）</translation>
    </message>
    <message>
        <source>the port&apos;s lock file cannot be made in %1 (%2)</source>
        <translation>串口的锁文件无法在 %1 中创建（%2）</translation>
    </message>
</context>
<context>
    <name>LiveSource</name>
    <message numerus="yes">
        <source>%1 at %2 baud: %n reading(s)</source>
        <translation>
            <numerusform>%1，%2 波特：%n 个读数</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>, %n gap row(s)</source>
        <translation>
            <numerusform>，%n 个中断</numerusform>
        </translation>
    </message>
    <message>
        <source>; the watch has ended</source>
        <translation>；读取已结束</translation>
    </message>
    <message>
        <source>; ended: %1</source>
        <translation>；已结束：%1</translation>
    </message>
    <message>
        <source>; the port went away, waiting for it to come back</source>
        <translation>；串口断开了，等它重新接上</translation>
    </message>
</context>
<context>
    <name>NetworkMessages</name>
    <message>
        <source>a line over the network is written rfc2217://HOST:PORT, socket://HOST:PORT or modbus-tcp://HOST:PORT (an IPv6 address in brackets, a port from 1 to 65535)</source>
        <translation>网络线路的写法是 rfc2217://主机:端口、socket://主机:端口 或 modbus-tcp://主机:端口（IPv6 地址写在方括号里，端口 1 到 65535）</translation>
    </message>
    <message>
        <source>unknown kind of network line; rfc2217://, socket:// or modbus-tcp:// can be used</source>
        <translation>不认识的网络线路类型；可用 rfc2217://、socket:// 或 modbus-tcp://</translation>
    </message>
    <message>
        <source>connection refused (no service listens on this port of the host)</source>
        <translation>连接被拒绝（该主机的这个端口上没有服务在监听）</translation>
    </message>
    <message>
        <source>host &quot;%1&quot; not found</source>
        <translation>找不到主机“%1”</translation>
    </message>
    <message>
        <source>the host cannot be reached (%1)</source>
        <translation>无法到达该主机（%1）</translation>
    </message>
    <message>
        <source>not connected within %1 s</source>
        <translation>%1 秒内没有连上</translation>
    </message>
    <message>
        <source>the server closed the connection right after accepting it (another program may already be connected to this line)</source>
        <translation>服务器接受连接后立即关闭了它（可能已有别的程序连在这条线路上）</translation>
    </message>
    <message>
        <source>closed before the connection was made</source>
        <translation>连接尚未建立就被关闭</translation>
    </message>
    <message>
        <source>connecting to this line</source>
        <translation>正在连接这条线路</translation>
    </message>
    <message>
        <source>the server does not support RFC 2217, so the remote port cannot be set; for data only, use socket://</source>
        <translation>服务器不支持 RFC 2217，不能设置远程串口；只传数据请用 socket://</translation>
    </message>
    <message>
        <source>the server did not confirm the port settings within %1 s (not an RFC 2217 port server?)</source>
        <translation>服务器在 %1 秒内没有确认串口设置（不是 RFC 2217 串口服务器？）</translation>
    </message>
    <message>
        <source>the port server did not take baud rate %1 but set %2</source>
        <translation>串口服务器没有采用波特率 %1，而设为 %2</translation>
    </message>
    <message>
        <source>the port server did not take 8 data bits, no parity, 1 stop bit</source>
        <translation>串口服务器没有采用 8 个数据位、无校验、1 个停止位</translation>
    </message>
    <message>
        <source>the network connection went away (the server closed it)</source>
        <translation>网络连接已断开（服务器关闭了连接）</translation>
    </message>
    <message>
        <source>the network connection went away (%1)</source>
        <translation>网络连接已断开（%1）</translation>
    </message>
    <message>
        <source>the server keeps sending Telnet negotiation commands: disconnected</source>
        <translation>服务器不停地发送 Telnet 协商命令，已断开</translation>
    </message>
    <message>
        <source>the gateway sent a Modbus TCP frame of length %1 (it should be 2 to 254): disconnected</source>
        <translation>网关发来长度为 %1 的 Modbus TCP 帧（应为 2 到 254），已断开</translation>
    </message>
    <message>
        <source>the baud rate of a socket:// line is set on the device server and cannot be changed or searched here; to set the baud rate from here, use rfc2217://</source>
        <translation>socket:// 线路的波特率在设备服务器上设定，这里不能更改或查找；要从这里设置波特率，请用 rfc2217://</translation>
    </message>
    <message>
        <source>the serial baud rate of a modbus-tcp:// gateway is set on the gateway and cannot be changed or searched here</source>
        <translation>modbus-tcp:// 网关的串口波特率在网关上设定，这里不能更改或查找</translation>
    </message>
    <message>
        <source>the gateway sent a frame of protocol %1, not Modbus (protocol 0): disconnected</source>
        <translation>网关发来协议号 %1 的帧，不是 Modbus（协议号 0）：已断开</translation>
    </message>
    <message>
        <source>the server took the connection but did not answer within %1 s (it may still be serving another client)</source>
        <translation>服务器接受了连接，但在 %1 秒内没有应答（它可能还在为另一个客户端服务）</translation>
    </message>
    <message>
        <source>the port server did not confirm the new baud rate within %1 s</source>
        <translation>串口服务器在 %1 秒内没有确认新的波特率</translation>
    </message>
    <message>
        <source>the port server did not turn the flow control off</source>
        <translation>串口服务器没有关闭流控制</translation>
    </message>
</context>
<context>
    <name>NumberMessages</name>
    <message>
        <source>not filled in</source>
        <translation>未填写</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a number</source>
        <translation>“%1”不是数字</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is out of range</source>
        <translation>“%1”超出范围</translation>
    </message>
    <message>
        <source>%1: wrong input: %2<byte value="xd"/>
Enter a decimal number from %3 to %4</source>
        <translation>%1输入有误：%2<byte value="xd"/>
请输入 %3 到 %4 之间的十进制数</translation>
    </message>
</context>
<context>
    <name>Picture</name>
    <message>
        <source>Temperatures from a log of taven9-cli watch, drawn by taven9-trend</source>
        <translation>taven9-cli watch 日志中的温度，由 taven9-trend 绘制</translation>
    </message>
</context>
<context>
    <name>PlantMessages</name>
    <message>
        <source>--mqtt: the URL holds a password, which every user of this machine could read among the program&apos;s arguments: give the user name alone in the URL (mqtt://USER@HOST/PREFIX) and the password in %1 or in a file named by --mqtt-password-file</source>
        <translation>--mqtt：URL 中含有密码，本机的每个用户都能从程序的参数中读到它：URL 中只写用户名（mqtt://USER@HOST/PREFIX），密码放在 %1 中，或放在 --mqtt-password-file 指定的文件中</translation>
    </message>
    <message>
        <source>--mqtt: the URL has an &apos;@&apos; but no user name before it</source>
        <translation>--mqtt：URL 中有“@”，但它前面没有用户名</translation>
    </message>
    <message>
        <source>--mqtt: &quot;%1&quot; names no broker: HOST is a name, an IPv4 address or an IPv6 address in brackets ([::1])</source>
        <translation>--mqtt：“%1”没有指明代理服务器：HOST 是主机名、IPv4 地址或方括号中的 IPv6 地址（[::1]）</translation>
    </message>
    <message>
        <source>--mqtt: the port is a whole number from 1 to 65535, not &quot;%1&quot;</source>
        <translation>--mqtt：端口取 1 到 65535 的整数，不是“%1”</translation>
    </message>
    <message>
        <source>--mqtt: the URL needs a topic prefix after the broker (mqtt://HOST/plant/line1): each station&apos;s readings go to PREFIX/STATION</source>
        <translation>--mqtt：URL 在代理服务器之后需要主题前缀（mqtt://HOST/plant/line1）：每个站的读数发往 PREFIX/STATION</translation>
    </message>
    <message>
        <source>--mqtt: the topic prefix &quot;%1&quot; cannot be published to: it may not hold &apos;+&apos;, &apos;#&apos; or control characters, nor start with &apos;$&apos;</source>
        <translation>--mqtt：主题前缀“%1”不能用于发布：其中不能有“+”、“#”或控制字符，也不能以“$”开头</translation>
    </message>
    <message>
        <source>--mqtt: the %1 is not UTF-8 once its %-escapes are decoded</source>
        <translation>--mqtt：%1 在解码 % 转义之后不是 UTF-8</translation>
    </message>
    <message>
        <source>user name</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>topic prefix</source>
        <translation>主题前缀</translation>
    </message>
    <message>
        <source>--mqtt: the topic prefix is longer than MQTT allows</source>
        <translation>--mqtt：主题前缀超过了 MQTT 允许的长度</translation>
    </message>
    <message>
        <source>--mqtt-password-file %1: %2</source>
        <translation>--mqtt-password-file %1：%2</translation>
    </message>
    <message>
        <source>other users can read it: take their right away first (chmod o-r %1)</source>
        <translation>其他用户可以读取它：请先收回他们的权限（chmod o-r %1）</translation>
    </message>
    <message>
        <source>larger than %1 bytes: not a password file</source>
        <translation>大于 %1 字节：不是密码文件</translation>
    </message>
    <message>
        <source>holds no password on its first line</source>
        <translation>第一行中没有密码</translation>
    </message>
    <message>
        <source>--mqtt: a password is given (%1 or --mqtt-password-file) but the URL names no user: mqtt://USER@HOST/PREFIX</source>
        <translation>--mqtt：给出了密码（%1 或 --mqtt-password-file），但 URL 中没有用户名：mqtt://USER@HOST/PREFIX</translation>
    </message>
    <message>
        <source>MQTT: connected to %1; publishing the readings</source>
        <translation>MQTT：已连接到 %1，开始发布读数</translation>
    </message>
    <message>
        <source>MQTT: connected to %1 again after %2 s; the latest reading of each station goes out now</source>
        <translation>MQTT：%2 秒后重新连接到 %1，现在发出每个站的最新读数</translation>
    </message>
    <message>
        <source>MQTT: the broker %1 has been away for %2 min (%3); %4 readings were replaced by a newer one of their station before they could be sent</source>
        <translation>MQTT：代理服务器 %1 已断开 %2 分钟（%3）；有 %4 个读数在发出之前被本站更新的读数取代</translation>
    </message>
    <message>
        <source>no answer to the connection within %1 s</source>
        <translation>%1 秒内连接没有应答</translation>
    </message>
    <message>
        <source>the broker closed the connection</source>
        <translation>代理服务器关闭了连接</translation>
    </message>
    <message>
        <source>refused by the broker: %1</source>
        <translation>被代理服务器拒绝：%1</translation>
    </message>
    <message>
        <source>TLS failed: %1</source>
        <translation>TLS 失败：%1</translation>
    </message>
    <message>
        <source>the readings and the log go on, the broker is tried again and again, up to every 30 s, and gets the latest reading of each station once it is back</source>
        <translation>读数和日志照常进行，程序会不断重试（间隔最长 30 秒），代理服务器恢复后即收到每个站的最新读数</translation>
    </message>
    <message>
        <source>MQTT: the broker %1 cannot be reached (%2); %3</source>
        <translation>MQTT：无法连接代理服务器 %1（%2）；%3</translation>
    </message>
    <message>
        <source>MQTT: the connection to %1 was lost (%2); %3</source>
        <translation>MQTT：与 %1 的连接已断开（%2）；%3</translation>
    </message>
    <message>
        <source>--mqtt: this build of taven9-cli has no MQTT client (the Windows build has none): watch with --metrics for Prometheus, or run the watch that publishes on Linux</source>
        <translation>--mqtt：此版本的 taven9-cli 没有 MQTT 客户端（Windows 版没有）：可用 --metrics 为 Prometheus 监视，或在 Linux 上运行发布读数的监视</translation>
    </message>
    <message>
        <source>%1 goes with --mqtt</source>
        <translation>%1 须与 --mqtt 一起使用</translation>
    </message>
    <message>
        <source>--mqtt-ca is for a broker with TLS: give its URL as mqtts://HOST[:PORT]/PREFIX</source>
        <translation>--mqtt-ca 用于带 TLS 的代理服务器：请把 URL 写成 mqtts://HOST[:PORT]/PREFIX</translation>
    </message>
    <message>
        <source>--mqtt-ca %1: %2; no request was sent</source>
        <translation>--mqtt-ca %1：%2，未发送任何请求</translation>
    </message>
    <message>
        <source>holds no certificate in PEM (-----BEGIN CERTIFICATE-----)</source>
        <translation>其中没有 PEM 格式的证书（-----BEGIN CERTIFICATE-----）</translation>
    </message>
    <message>
        <source>--metrics %1: cannot be written (%2); no request was sent</source>
        <translation>--metrics %1：无法写入（%2），未发送任何请求</translation>
    </message>
    <message>
        <source>the metrics are a file that is replaced whole after each round, not standard output</source>
        <translation>指标是每轮之后整体替换的文件，不能是标准输出</translation>
    </message>
    <message>
        <source>its folder cannot be written: the metrics are replaced whole after each round by a new file beside them, so that a reader never sees half of them</source>
        <translation>它所在的文件夹不可写：每轮之后用旁边的新文件整体替换指标，读取者才不会读到半个文件</translation>
    </message>
    <message numerus="yes">
        <source>--metrics %1: could not be replaced %n time(s) (%2); the watch goes on, and says so at most once a minute</source>
        <translation>
            <numerusform>--metrics %1：有 %n 次未能替换（%2）；监视照常进行，此消息最多每分钟一次</numerusform>
        </translation>
    </message>
    <message>
        <source>--metrics %1: replaced again</source>
        <translation>--metrics %1：又能替换了</translation>
    </message>
    <message numerus="yes">
        <source>--metrics %1: the metrics could not be replaced %n time(s)</source>
        <translation>
            <numerusform>--metrics %1：指标有 %n 次未能替换</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PortListing</name>
    <message>
        <source> (not a directory: no entries)</source>
        <translation>（不是目录：没有映射项）</translation>
    </message>
    <message>
        <source> (not there: no entries)</source>
        <translation>（不存在：没有映射项）</translation>
    </message>
    <message>
        <source>Ports directory: %1%2
</source>
        <translation>端口目录：%1%2
</translation>
    </message>
    <message>
        <source>  this user cannot open it: %1
</source>
        <translation>  当前用户不能打开它：%1
</translation>
    </message>
    <message>
        <source>Not used: %1 (entries are named com1, com2, ... up to com%2)
</source>
        <translation>未使用：%1（映射项的名字是 com1、com2……直到 com%2）
</translation>
    </message>
    <message>
        <source>Mapped at this start: COM%1 -&gt; %2
</source>
        <translation>本次启动时映射：COM%1 -&gt; %2
</translation>
    </message>
    <message>
        <source>Adapters not mapped at this start: %1
</source>
        <translation>本次启动时未映射适配器：%1
</translation>
    </message>
    <message>
        <source>
Serial devices that no COM port maps to: none
</source>
        <translation>
没有 COM 串口映射到的串口设备：无
</translation>
    </message>
    <message>
        <source>
Serial devices that no COM port maps to, each with the command that maps it:
</source>
        <translation>
没有 COM 串口映射到的串口设备，各附映射它的命令：
</translation>
    </message>
    <message>
        <source>Serial ports: none
</source>
        <translation>串口：无
</translation>
    </message>
    <message>
        <source>Serial ports:
</source>
        <translation>串口：
</translation>
    </message>
    <message>
        <source>Not used: %1 (%2: only serial devices get a COM number)
</source>
        <translation>未使用：%1（%2：只有串口设备才分配串口号）
</translation>
    </message>
</context>
<context>
    <name>PortNote</name>
    <message>
        <source>COM%1 has no entry in the port map and uses the system&apos;s default %2; see the COM numbers of USB serial adapters with taven9 --ports</source>
        <translation>COM%1 没有映射项，用的是系统默认的 %2；USB 串口适配器的串口号请用 taven9 --ports 查看</translation>
    </message>
</context>
<context>
    <name>PtyLine</name>
    <message>
        <source>cannot make a pseudo-terminal</source>
        <translation>无法创建伪终端</translation>
    </message>
    <message>
        <source>cannot set the terminal raw</source>
        <translation>无法把终端设为原始模式</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Options:</source>
        <translation>选项：</translation>
    </message>
    <message>
        <source>Unknown option &apos;%1&apos;.</source>
        <translation>未知选项“%1”。</translation>
    </message>
    <message>
        <source>Unknown options: %1.</source>
        <translation>未知选项：%1。</translation>
    </message>
    <message>
        <source>Missing value after &apos;%1&apos;.</source>
        <translation>“%1”后缺少值。</translation>
    </message>
    <message>
        <source>Unexpected value after &apos;%1&apos;.</source>
        <translation>“%1”不带值。</translation>
    </message>
</context>
<context>
    <name>QuotedText</name>
    <message>
        <source>… (%1 characters in all)</source>
        <translation>…（共 %1 个字符）</translation>
    </message>
</context>
<context>
    <name>Readings</name>
    <message>
        <source>error</source>
        <translation>错误</translation>
    </message>
</context>
<context>
    <name>Replug</name>
    <message>
        <source>taven9-cli: waiting for device %1 to be plugged in again (Ctrl+C ends)
</source>
        <translation>taven9-cli: 等待设备 %1 重新接上（Ctrl+C 结束）
</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>the setting name of set</source>
        <translation>set 的参数名</translation>
    </message>
    <message>
        <source>the three live temperatures</source>
        <translation>三路实时温度</translation>
    </message>
    <message>
        <source>station address</source>
        <translation>站地址</translation>
    </message>
    <message>
        <source>temperature update interval (seconds)</source>
        <translation>温度更新时间（秒）</translation>
    </message>
    <message>
        <source>the transmitter&apos;s baud rate</source>
        <translation>变送器的波特率</translation>
    </message>
    <message>
        <source>automatic send (on or off)</source>
        <translation>自动发送功能（on 或 off）</translation>
    </message>
    <message>
        <source>automatic send protocol (1 or 2)</source>
        <translation>自动发送协议（1 或 2）</translation>
    </message>
    <message>
        <source>automatic send interval (seconds)</source>
        <translation>自动发送时间间隔（秒）</translation>
    </message>
    <message>
        <source> (%1)</source>
        <translation>（%1）</translation>
    </message>
    <message>
        <source> (not %1)</source>
        <translation>（不支持 %1）</translation>
    </message>
    <message>
        <source>0 is the broadcast address, which every transmitter on the line takes</source>
        <translation>0 是广播地址，线路上的每一台变送器都会接受</translation>
    </message>
    <message>
        <source>%1 to %2 are reserved: a standard master does not reach a unit there</source>
        <translation>%1 到 %2 为保留地址：标准主站访问不到设在这里的变送器</translation>
    </message>
    <message>
        <source>a request carries a station address in one byte: no request reaches a unit set to %1</source>
        <translation>请求中的站地址只占一个字节：设为 %1 的变送器，任何请求都访问不到</translation>
    </message>
</context>
<context>
    <name>SettingsFile</name>
    <message>
        <source>%1: %2 %3</source>
        <translation>%1：%2 %3</translation>
    </message>
    <message>
        <source>has raw (%1) that does not match value (%2)</source>
        <translation>的 raw（%1）与 value（%2）不符</translation>
    </message>
    <message>
        <source>has neither raw nor value</source>
        <translation>缺少 raw 或 value</translation>
    </message>
    <message>
        <source>not a backup file</source>
        <translation>不是备份文件</translation>
    </message>
    <message>
        <source>not a settings file</source>
        <translation>不是参数文件</translation>
    </message>
    <message>
        <source>%1: %2 (JSON error at byte %3: %4)</source>
        <translation>%1：%2（JSON 错误，第 %3 字节：%4）</translation>
    </message>
    <message>
        <source>%1: %2 (not a JSON object)</source>
        <translation>%1：%2（不是 JSON 对象）</translation>
    </message>
    <message>
        <source>should be &quot;%1&quot; (%2)</source>
        <translation>应为“%1”（%2）</translation>
    </message>
    <message>
        <source>is missing or is not a JSON object</source>
        <translation>缺少，或不是 JSON 对象</translation>
    </message>
    <message>
        <source>is not a setting that the transmitter keeps (%1)</source>
        <translation>不是变送器保存的参数（%1）</translation>
    </message>
    <message>
        <source>is missing</source>
        <translation>缺少</translation>
    </message>
    <message>
        <source>address: %1 in the file, %2 in the transmitter; without --with-address the station address is not changed</source>
        <translation>address：文件中为 %1，变送器为 %2；没有 --with-address，不改站地址</translation>
    </message>
    <message>
        <source>%1: no backup written</source>
        <translation>%1：未写入备份</translation>
    </message>
    <message>
        <source>the transmitter matches the file: nothing to write</source>
        <translation>变送器与文件相同，不写入</translation>
    </message>
    <message>
        <source> (written without quotes)</source>
        <translation>（写时不加引号）</translation>
    </message>
    <message>
        <source>should be %1</source>
        <translation>应为 %1</translation>
    </message>
    <message>
        <source>: a restore writes value; change raw to %1 or remove it</source>
        <translation>：恢复时写入的是 value，请把 raw 改为 %1 或删去 raw</translation>
    </message>
    <message>
        <source>is given twice</source>
        <translation>出现了两次</translation>
    </message>
</context>
<context>
    <name>SimMain</name>
    <message>
        <source>--link %1 exists; not replacing it (remove it, or choose another path)</source>
        <translation>--link %1 已存在；不替换它（请删除它，或另选路径）</translation>
    </message>
    <message>
        <source>--link %1 exists and is not a symbolic link; not replacing it (remove it, or choose another path)</source>
        <translation>--link %1 已存在，且不是符号链接；不替换它（请删除它，或另选路径）</translation>
    </message>
    <message>
        <source>--link %1 exists and links to %2; not replacing it (remove it, or choose another path)</source>
        <translation>--link %1 已存在，链接到 %2；不替换它（请删除它，或另选路径）</translation>
    </message>
    <message>
        <source>cannot watch %1 for opens; --exit-when-unused has no effect</source>
        <translation>无法监视 %1 的打开；--exit-when-unused 不起作用</translation>
    </message>
</context>
<context>
    <name>SimOptions</name>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 缺少值</translation>
    </message>
    <message>
        <source>%1 takes a station prefix from 1 to 247, not &quot;%2&quot;</source>
        <translation>%1 的站前缀取 1 到 247，不是“%2”</translation>
    </message>
    <message>
        <source>%1 takes a whole number from %2 to %3, not &quot;%4&quot;</source>
        <translation>%1 取 %2 到 %3 之间的整数，不是“%4”</translation>
    </message>
    <message>
        <source>--link needs a path</source>
        <translation>--link 缺少路径</translation>
    </message>
    <message>
        <source>%1 needs HOST:PORT</source>
        <translation>%1 缺少 主机:端口</translation>
    </message>
    <message>
        <source>--stations takes a list of different station addresses from 1 to 247, e.g. 1,2,7, not &quot;%1&quot;</source>
        <translation>--stations 取 1 到 247 之间互不相同的站地址列表，如 1,2,7，不是“%1”</translation>
    </message>
    <message>
        <source>--baud takes one of 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 43000, 56000, 57600, 115200, not &quot;%1&quot;</source>
        <translation>--baud 取 300、600、1200、2400、4800、9600、19200、38400、43000、56000、57600、115200 之一，不是“%1”</translation>
    </message>
    <message>
        <source>--temps takes four temperatures T0,T1,T2,T3 in degrees with at most one decimal, from -3276.8 to 3276.7 (e.g. 25.0,25.1,-0.5,-204.8), not &quot;%1&quot;</source>
        <translation>--temps 取四个温度 T0,T1,T2,T3（度，最多一位小数，-3276.8 到 3276.7，如 25.0,25.1,-0.5,-204.8），不是“%1”</translation>
    </message>
    <message>
        <source>--mismatch takes &quot;silent&quot; or &quot;noise&quot;, not &quot;%1&quot;</source>
        <translation>--mismatch 取 &quot;silent&quot; 或 &quot;noise&quot;，不是“%1”</translation>
    </message>
    <message>
        <source>--outage takes a station and a time span in seconds, N:FROM-TO (e.g. 2:3-6.5), not &quot;%1&quot;</source>
        <translation>--outage 取一个站和以秒计的时间段 N:FROM-TO（如 2:3-6.5），不是“%1”</translation>
    </message>
    <message>
        <source>--stats needs a file name</source>
        <translation>--stats 缺少文件名</translation>
    </message>
    <message>
        <source>unknown option &quot;%1&quot; (see --help)</source>
        <translation>未知选项“%1”（见 --help）</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 不带值</translation>
    </message>
    <message>
        <source>--address and --stations exclude each other: give the one station in --stations</source>
        <translation>--address 与 --stations 不能同用：把这一个站写在 --stations 中</translation>
    </message>
    <message>
        <source>station %1 is named in an option but is not on the line (--address, --stations)</source>
        <translation>站 %1 在选项中给出，但不在线路上（--address、--stations）</translation>
    </message>
    <message>
        <source>station address, 1 to 247 (default 1); it also answers address 0</source>
        <translation>站地址，1 到 247（默认 1）；它也应答站地址 0</translation>
    </message>
    <message>
        <source>several transmitters on the one line, e.g. 1,2,7: each has its own registers, settings and temperatures and answers its own address; a request to address 0 is answered by all of them at once, and their replies collide on the line as damaged bytes. Instead of --address.</source>
        <translation>一条线路上的多台变送器，如 1,2,7：每台有自己的寄存器、设置和温度，应答自己的站地址；发往站地址 0 的请求由它们同时应答，应答在线路上相撞，成为损坏的字节。代替 --address。</translation>
    </message>
    <message>
        <source>its own line rate (default 9600): 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 43000, 56000, 57600 or 115200</source>
        <translation>它自己的波特率（默认 9600）：300、600、1200、2400、4800、9600、19200、38400、43000、56000、57600 或 115200</translation>
    </message>
    <message>
        <source>fixed temperatures in degrees, at most one decimal: T0 is register 0x0000, T1 to T3 are 0x0028 to 0x002A; -204.8 is the error value. Without it they drift slowly around room values.</source>
        <translation>固定的温度（度，最多一位小数）：T0 为寄存器 0x0000，T1 到 T3 为 0x0028 到 0x002A；-204.8 为错误值。不给时温度在室温附近缓慢变化。</translation>
    </message>
    <message>
        <source>start with automatic send on, every S seconds (1 to 255); writing registers 0x0004 and 0x0005 switches it as on the transmitter. The frame is its address, 03, 06 and the three live temperatures, with CRC.</source>
        <translation>开始时自动发送已打开，每 S 秒一次（1 到 255）；写寄存器 0x0004 和 0x0005 像在变送器上一样切换它。帧为它的站地址、03、06 和三路实时温度，带 CRC。</translation>
    </message>
    <message>
        <source>make PATH a symbolic link to the terminal (removed on exit); a PATH that exists is refused, unless it is a link that an earlier run left to a terminal that is gone</source>
        <translation>把 PATH 做成指向该终端的符号链接（退出时删除）；PATH 已存在时拒绝，除非它是以前的运行留下的、指向已不存在的终端的链接</translation>
    </message>
    <message>
        <source>copy every byte the master sends back to it at once, before any reply, as a 2-wire adapter without echo suppression does</source>
        <translation>把主站发来的每个字节立即送回，在任何应答之前，如同不带回声抑制的两线适配器</translation>
    </message>
    <message>
        <source>hold each reply until its request and its reply would have crossed the line, 10 bits a byte at the line rate</source>
        <translation>每个应答都等到请求和应答以线路波特率（每字节 10 位）在线路上传完所需的时间之后再发</translation>
    </message>
    <message>
        <source>at a line rate not its own: &quot;silent&quot; (default) sends nothing, &quot;noise&quot; sends the garbage a receiver would make of it</source>
        <translation>线路波特率不是它自己的时：&quot;silent&quot;（默认）什么也不发，&quot;noise&quot; 发出接收方会收到的乱码</translation>
    </message>
    <message>
        <source>serve the line as raw RTU bytes over TCP, as a serial device server&apos;s raw port does (port 0: one the system picks)</source>
        <translation>以原始 RTU 字节经 TCP 提供该线路，如同串口设备服务器的原始端口（端口 0：由系统选择）</translation>
    </message>
    <message>
        <source>serve it as a Modbus TCP gateway in front of the line: requests with the TCP header, exception 0B when the transmitter does not answer</source>
        <translation>作为线路前面的 Modbus TCP 网关提供它：请求带 TCP 头，变送器不应答时回异常 0B</translation>
    </message>
    <message>
        <source>allow addresses other than loopback (127.0.0.0/8, ::1) above</source>
        <translation>上面的地址允许回环地址（127.0.0.0/8、::1）以外的地址</translation>
    </message>
    <message>
        <source>answer MS milliseconds late (on top of --line-timing)</source>
        <translation>晚 MS 毫秒应答（在 --line-timing 之外）</translation>
    </message>
    <message>
        <source>damage the CRC of every Nth reply</source>
        <translation>每第 N 个应答损坏其 CRC</translation>
    </message>
    <message>
        <source>report the error value -204.8 on channel N (0 to 3); may be repeated</source>
        <translation>在第 N 路（0 到 3）报告错误值 -204.8；可重复</translation>
    </message>
    <message>
        <source>send a burst of 1 to 4 random bytes every MS milliseconds</source>
        <translation>每 MS 毫秒发出 1 到 4 个随机字节</translation>
    </message>
    <message>
        <source>hear nothing and answer nothing, as a transmitter without power</source>
        <translation>什么也听不到、什么也不应答，如同没有电源的变送器</translation>
    </message>
    <message>
        <source>station N hears nothing from FROM to TO seconds after start</source>
        <translation>站 N 在启动后 FROM 到 TO 秒之间什么也听不到</translation>
    </message>
    <message>
        <source>seed for noise and garbage bytes (default 1)</source>
        <translation>噪声和乱码字节的随机种子（默认 1）</translation>
    </message>
    <message>
        <source>echo every write but keep the old value</source>
        <translation>回显每个写入，但保留原值</translation>
    </message>
    <message>
        <source>take the first write, then hear nothing, as a transmitter that lost power or the line after it</source>
        <translation>接受第一个写入，之后什么也听不到，如同写入后断电或断线的变送器</translation>
    </message>
    <message>
        <source>write counters (key=value lines) to FILE on exit and on SIGUSR1; FILE is made or replaced only as a regular file; with several stations each one&apos;s counters follow, as station_N_requests=...</source>
        <translation>退出时和收到 SIGUSR1 时把计数（key=value 行）写到 FILE；FILE 只作为普通文件创建或替换；多站时依次为每站的计数，如 station_N_requests=...</translation>
    </message>
    <message>
        <source>the operator swaps the unit: the first takes it off the line (silent), the next puts a fresh one on it at the settings it started with</source>
        <translation>操作员更换设备：第一次把它从线路上取下（不应答），下一次接上一台新的，取启动时的设置</translation>
    </message>
    <message>
        <source>exit once no program but this one has had the terminal open for S seconds (counted from start and from each last close); without it, it runs until SIGINT or SIGTERM</source>
        <translation>除本程序外没有程序打开该终端达 S 秒时退出（从启动和每次最后关闭时算起）；不给时一直运行到 SIGINT 或 SIGTERM</translation>
    </message>
    <message>
        <source>log every frame received and sent to standard error</source>
        <translation>把收到和发出的每一帧记到标准错误输出</translation>
    </message>
    <message>
        <source>show this text</source>
        <translation>显示本帮助</translation>
    </message>
    <message>
        <source>show the version</source>
        <translation>显示版本</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 和 %2</translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message>
        <source>Transmitter:</source>
        <translation>变送器：</translation>
    </message>
    <message>
        <source>Line:</source>
        <translation>线路：</translation>
    </message>
    <message>
        <source>Network (one client at a time each; the terminal stays open as well):</source>
        <translation>网络（每个地址同时只接一个客户端；终端也保持打开）：</translation>
    </message>
    <message>
        <source>Faults, for testing the tool (%1 take a station prefix, e.g. --bad-crc 7:1, to apply to that station alone):</source>
        <translation>故障，用于测试本工具（%1 可带站前缀，如 --bad-crc 7:1，只用于该站）：</translation>
    </message>
    <message>
        <source>Running:</source>
        <translation>运行：</translation>
    </message>
    <message>
        <source>Each listening address is printed on a line of its own after the terminal&apos;s path. A client has the line open as a program on the terminal does (so --exit-when-unused counts it).</source>
        <translation>每个监听地址在终端路径之后各占一行。客户端如同终端上的程序一样占用该线路（因此 --exit-when-unused 也计算它）。</translation>
    </message>
    <message>
        <source>Usage: taven9-sim [options]</source>
        <translation>用法：taven9-sim [选项]</translation>
    </message>
    <message>
        <source>A virtual TAVEN9 temperature transmitter: a Modbus RTU slave (functions 03 and 06) on a pseudo-terminal. The first line on standard output is the terminal&apos;s path; open it as the serial port. It answers only while the line runs at its own rate, 8 data bits, no parity.</source>
        <translation>虚拟的 TAVEN9 温度变送器：伪终端上的 Modbus RTU 从站（功能码 03 和 06）。标准输出的第一行是该终端的路径，把它当作串口打开。只有线路以它自己的波特率、8 个数据位、无校验运行时它才应答。</translation>
    </message>
</context>
<context>
    <name>TcpBridge</name>
    <message>
        <source>takes HOST:PORT, such as 127.0.0.1:5020, not &quot;%1&quot;</source>
        <translation>取 主机:端口，如 127.0.0.1:5020，不是“%1”</translation>
    </message>
    <message>
        <source>%1: no address to listen on</source>
        <translation>%1：没有可监听的地址</translation>
    </message>
    <message>
        <source>%1 is not a loopback address (127.0.0.0/8, ::1); give --any-address to serve other hosts too</source>
        <translation>%1 不是回环地址（127.0.0.0/8、::1）；要为其他主机服务，请加 --any-address</translation>
    </message>
</context>
<context>
    <name>TrendMessages</name>
    <message>
        <source>%1: %2 rows</source>
        <translation>%1：%2 行</translation>
    </message>
    <message>
        <source>%1: %2 rows, %3 damaged rows skipped</source>
        <translation>%1：%2 行，跳过 %3 个损坏的行</translation>
    </message>
    <message>
        <source>%1, reading</source>
        <translation>%1，正在读取</translation>
    </message>
    <message>
        <source>%1, following</source>
        <translation>%1，正在跟踪</translation>
    </message>
    <message>
        <source>%1; %2</source>
        <translation>%1；%2</translation>
    </message>
    <message>
        <source>%1: the chart holds %2 rows at most; the rest of the log is not read</source>
        <translation>%1：曲线图最多容纳 %2 行；日志的其余部分不再读取</translation>
    </message>
    <message>
        <source>--station %1: no such station in the logs</source>
        <translation>--station %1：日志中没有此站</translation>
    </message>
    <message>
        <source>the range from %1 to %2 is empty: --to must come after --from</source>
        <translation>从 %1 到 %2 的时段为空：--to 必须晚于 --from</translation>
    </message>
    <message>
        <source>the logs hold no readings</source>
        <translation>日志中没有读数</translation>
    </message>
    <message>
        <source>%1: %2 to %3</source>
        <translation>%1：%2 至 %3</translation>
    </message>
    <message>
        <source>the range is empty: --to must come after --from</source>
        <translation>时段为空：--to 必须晚于 --from</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>%1 is not a log written by taven9-cli watch --csv (its first line is not the log&apos;s header)</source>
        <translation>%1 不是 taven9-cli watch --csv 写的日志（第一行不是日志的表头）</translation>
    </message>
    <message>
        <source>%1, line %2: damaged row skipped</source>
        <translation>%1，第 %2 行：跳过损坏的行</translation>
    </message>
    <message>
        <source>%1: %2 more damaged rows skipped (%3 in all)</source>
        <translation>%1：另跳过 %2 个损坏的行（共 %3 个）</translation>
    </message>
    <message>
        <source>%1 is gone; waiting for it to come back</source>
        <translation>%1 已不存在；等待它重新出现</translation>
    </message>
    <message>
        <source>timeout</source>
        <translation>超时</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>缺失</translation>
    </message>
    <message>
        <source>bad CRC</source>
        <translation>CRC 错误</translation>
    </message>
    <message>
        <source>port lost</source>
        <translation>端口丢失</translation>
    </message>
    <message>
        <source>station %1</source>
        <translation>站 %1</translation>
    </message>
    <message>
        <source>%1 station %2</source>
        <translation>%1 站 %2</translation>
    </message>
    <message>
        <source>channel %1</source>
        <translation>通道 %1</translation>
    </message>
    <message>
        <source>gap</source>
        <translation>中断</translation>
    </message>
    <message>
        <source>error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>%1 °C</source>
        <translation>%1 °C</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1; a log is a regular file</source>
        <translation>%1；日志须为普通文件</translation>
    </message>
    <message>
        <source>%1; a picture is written to a regular file</source>
        <translation>%1；图片只能写入普通文件</translation>
    </message>
</context>
<context>
    <name>TrendOptions</name>
    <message>
        <source>cannot write to standard output: %1</source>
        <translation>无法写入标准输出：%1</translation>
    </message>
    <message>
        <source>Show this text and exit.</source>
        <translation>显示本帮助并退出。</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>显示版本并退出。</translation>
    </message>
    <message>
        <source>Draw the logs into FILE (.svg or .png) and exit, without a window.</source>
        <translation>将日志绘制到 FILE（.svg 或 .png）后退出，不打开窗口。</translation>
    </message>
    <message>
        <source>Only these stations, such as 1,2,7 (the others can be shown in the window).</source>
        <translation>只显示这些站，如 1,2,7（其他站可在窗口中显示）。</translation>
    </message>
    <message>
        <source>Start at TIME: 2027-01-02 10:00 (local time), 10:00 (on the day of the first reading), or with a zone (2027-01-02T02:00Z).</source>
        <translation>从 TIME 开始：2027-01-02 10:00（本地时间）、10:00（第一个读数当天）或带时区的时间（2027-01-02T02:00Z）。</translation>
    </message>
    <message>
        <source>End at TIME, as --from takes it.</source>
        <translation>到 TIME 结束，格式同 --from。</translation>
    </message>
    <message>
        <source>The picture&apos;s size in pixels (default 1200x600).</source>
        <translation>图片尺寸，单位为像素（默认 1200x600）。</translation>
    </message>
    <message>
        <source>--output takes a file name</source>
        <translation>--output 需要文件名</translation>
    </message>
    <message>
        <source>--output needs a log to draw</source>
        <translation>--output 需要一个要绘制的日志</translation>
    </message>
    <message>
        <source>--output %1: the picture is an .svg or a .png file</source>
        <translation>--output %1：图片须为 .svg 或 .png 文件</translation>
    </message>
    <message>
        <source>--station takes station addresses from 0 to 255 separated by commas, not &quot;%1&quot;</source>
        <translation>--station 接受以逗号分隔的站地址（0 到 255），而不是“%1”</translation>
    </message>
    <message>
        <source>--from takes a time such as 10:00 or 2027-01-02 10:00, not &quot;%1&quot;</source>
        <translation>--from 接受 10:00 或 2027-01-02 10:00 这样的时间，而不是“%1”</translation>
    </message>
    <message>
        <source>--to takes a time such as 10:00 or 2027-01-02 10:00, not &quot;%1&quot;</source>
        <translation>--to 接受 10:00 或 2027-01-02 10:00 这样的时间，而不是“%1”</translation>
    </message>
    <message>
        <source>--size takes WIDTHxHEIGHT in pixels, %1x%2 to %3x%3, not &quot;%4&quot;</source>
        <translation>--size 接受以像素计的“宽x高”，从 %1x%2 到 %3x%3，而不是“%4”</translation>
    </message>
    <message>
        <source>--size goes with --output</source>
        <translation>--size 须与 --output 一起使用</translation>
    </message>
    <message>
        <source>Try &apos;taven9-trend --help&apos;.
</source>
        <translation>请运行“taven9-trend --help”查看用法。
</translation>
    </message>
    <message>
        <source>Read the stations on PORT itself, as taven9-cli watch does, and follow them: COMn, a device&apos;s path, or a line over the network (rfc2217://, socket://, modbus-tcp://HOST:PORT).</source>
        <translation>像 taven9-cli watch 一样自己读取 PORT 上的各站并跟踪它们：COMn、设备路径，或网络线路（rfc2217://、socket://、modbus-tcp://主机:端口）。</translation>
    </message>
    <message>
        <source>With --port: the stations to read, such as 1,2,7 (as taven9-cli watch takes them).</source>
        <translation>与 --port 一起使用：要读取的站，如 1,2,7（与 taven9-cli watch 的写法相同）。</translation>
    </message>
    <message>
        <source>With --port: the baud rate (default 9600).</source>
        <translation>与 --port 一起使用：波特率（默认 9600）。</translation>
    </message>
    <message>
        <source>With --port: seconds between the starts of two rounds (default 1).</source>
        <translation>与 --port 一起使用：两轮读取开始之间的秒数（默认 1）。</translation>
    </message>
    <message>
        <source>With --port: log every reading and gap to FILE as taven9-cli watch --csv does.</source>
        <translation>与 --port 一起使用：像 taven9-cli watch --csv 一样把每个读数和中断记入 FILE。</translation>
    </message>
    <message>
        <source>--port reads the stations itself: give it no logs</source>
        <translation>--port 自己读取各站：不要同时给出日志</translation>
    </message>
    <message>
        <source>--output draws logs, not --port</source>
        <translation>--output 绘制日志，不能与 --port 一起使用</translation>
    </message>
    <message>
        <source>--%1 goes with --port</source>
        <translation>--%1 要与 --port 一起使用</translation>
    </message>
    <message>
        <source>Usage: taven9-trend [options] [LOG.csv...]
       taven9-trend --port PORT [--address LIST] [--baud RATE] [--every SECONDS] [--csv FILE]
Draws the temperatures of logs written by taven9-cli watch --csv and follows each log as it grows.
With --output, draws them into a picture without a window.
With --port, reads the stations itself and follows them.
</source>
        <translation>用法：taven9-trend [选项] [LOG.csv...]
      taven9-trend --port 端口 [--address 列表] [--baud 波特率] [--every 秒数] [--csv 文件]
绘制 taven9-cli watch --csv 所写日志中的温度，并在每个日志增长时跟踪它。
使用 --output 时不打开窗口，直接绘制到图片。
使用 --port 时自己读取各站并跟踪它们。
</translation>
    </message>
</context>
<context>
    <name>TrendWindow</name>
    <message>
        <source>Series</source>
        <translation>曲线</translation>
    </message>
    <message>
        <source>Latest</source>
        <translation>最新</translation>
    </message>
    <message>
        <source>At</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Lowest</source>
        <translation>最低</translation>
    </message>
    <message>
        <source>Highest</source>
        <translation>最高</translation>
    </message>
    <message>
        <source>Mean</source>
        <translation>平均</translation>
    </message>
    <message>
        <source>Std. dev.</source>
        <translation>标准差</translation>
    </message>
    <message>
        <source>The lowest value in view</source>
        <translation>视图内的最低值</translation>
    </message>
    <message>
        <source>The highest value in view</source>
        <translation>视图内的最高值</translation>
    </message>
    <message>
        <source>The mean of the values in view</source>
        <translation>视图内各值的平均值</translation>
    </message>
    <message>
        <source>The standard deviation of the values in view</source>
        <translation>视图内各值的标准差</translation>
    </message>
    <message>
        <source>One entry per station and channel: the latest reading, and what lies in view. Space shows or hides the series.</source>
        <translation>每个站和通道一项：最新读数及视图内的统计。空格键显示或隐藏该曲线。</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Open log…</source>
        <translation>打开日志(&amp;O)…</translation>
    </message>
    <message>
        <source>Export view as &amp;PNG…</source>
        <translation>将视图导出为 PNG(&amp;P)…</translation>
    </message>
    <message>
        <source>Export view as &amp;SVG…</source>
        <translation>将视图导出为 SVG(&amp;S)…</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>退出(&amp;Q)</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>查看(&amp;V)</translation>
    </message>
    <message>
        <source>Show &amp;all</source>
        <translation>显示全部(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Latest reading</source>
        <translation>最新读数(&amp;L)</translation>
    </message>
    <message>
        <source>Zoom &amp;in</source>
        <translation>放大(&amp;I)</translation>
    </message>
    <message>
        <source>Zoom &amp;out</source>
        <translation>缩小(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Earlier</source>
        <translation>更早(&amp;E)</translation>
    </message>
    <message>
        <source>La&amp;ter</source>
        <translation>更晚(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Chart</source>
        <translation>曲线图(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Series list</source>
        <translation>曲线列表(&amp;S)</translation>
    </message>
    <message>
        <source>, </source>
        <translation>，</translation>
    </message>
    <message>
        <source>no reading yet</source>
        <translation>尚无读数</translation>
    </message>
    <message>
        <source>%1 since %2</source>
        <translation>自 %2 起%1</translation>
    </message>
    <message>
        <source>hidden</source>
        <translation>已隐藏</translation>
    </message>
    <message>
        <source>No reading in view</source>
        <translation>视图内没有读数</translation>
    </message>
    <message>
        <source>In view: lowest %1, highest %2, mean %3, standard deviation %4</source>
        <translation>视图内：最低 %1，最高 %2，平均 %3，标准差 %4</translation>
    </message>
    <message>
        <source>No log open: File, Open log (Ctrl+O)</source>
        <translation>未打开日志：文件，打开日志（Ctrl+O）</translation>
    </message>
    <message>
        <source>TAVEN9 temperature trend</source>
        <translation>TAVEN9 温度曲线</translation>
    </message>
    <message>
        <source>TAVEN9 temperature trend — %1</source>
        <translation>TAVEN9 温度曲线 — %1</translation>
    </message>
    <message>
        <source>%1: %2 to %3</source>
        <translation>%1：%2 至 %3</translation>
    </message>
    <message>
        <source>%1: a picture is saved as .png or .svg</source>
        <translation>%1：图片须保存为 .png 或 .svg</translation>
    </message>
    <message>
        <source>Open a log of taven9-cli watch</source>
        <translation>打开 taven9-cli watch 的日志</translation>
    </message>
    <message>
        <source>Logs (*.csv);;All files (*)</source>
        <translation>日志 (*.csv);;所有文件 (*)</translation>
    </message>
    <message>
        <source>PNG pictures (*.png)</source>
        <translation>PNG 图片 (*.png)</translation>
    </message>
    <message>
        <source>SVG pictures (*.svg)</source>
        <translation>SVG 图片 (*.svg)</translation>
    </message>
    <message>
        <source>Export the view</source>
        <translation>导出视图</translation>
    </message>
</context>
<context>
    <name>TtyKind</name>
    <message>
        <source>nothing is there</source>
        <translation>那里什么也没有</translation>
    </message>
    <message>
        <source>a loop of symbolic links</source>
        <translation>符号链接成环</translation>
    </message>
    <message>
        <source>a device that is no terminal</source>
        <translation>不是终端的设备</translation>
    </message>
    <message>
        <source>the master side of a pseudo-terminal: no serial line is behind it</source>
        <translation>伪终端的主设备端：后面没有串口线路</translation>
    </message>
    <message>
        <source>the system&apos;s console or a virtual terminal</source>
        <translation>系统控制台或虚拟终端</translation>
    </message>
    <message>
        <source>a regular file</source>
        <translation>普通文件</translation>
    </message>
    <message>
        <source>a directory</source>
        <translation>目录</translation>
    </message>
    <message>
        <source>a named pipe</source>
        <translation>命名管道</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>套接字</translation>
    </message>
    <message>
        <source>not a character device</source>
        <translation>不是字符设备</translation>
    </message>
</context>
<context>
    <name>UserFile</name>
    <message>
        <source>missing</source>
        <translation>不存在</translation>
    </message>
    <message>
        <source>a regular file</source>
        <translation>普通文件</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>a character device</source>
        <translation>字符设备</translation>
    </message>
    <message>
        <source>a block device</source>
        <translation>块设备</translation>
    </message>
    <message>
        <source>a named pipe</source>
        <translation>命名管道</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>套接字</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>is not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>is %1</source>
        <translation>是%1</translation>
    </message>
    <message>
        <source>%1; it was being rewritten in place (its folder takes no new file), and its old content is gone</source>
        <translation>%1；该文件正在原地重写（所在文件夹不能新建文件），原有内容已经没有了</translation>
    </message>
    <message>
        <source>line %1 is longer than %2 and was skipped</source>
        <translation>第 %1 行长于 %2，已跳过</translation>
    </message>
    <message>
        <source>is larger than %1</source>
        <translation>大于 %1</translation>
    </message>
    <message>
        <source>is a symbolic link of user %1 in a sticky folder that anyone may write to; such a link is not followed</source>
        <translation>是用户 %1 在人人可写的粘滞文件夹中的符号链接；不跟随这样的链接</translation>
    </message>
    <message>
        <source>leads through a symbolic link of user %1 in a sticky folder that anyone may write to; such a link is not followed</source>
        <translation>经过用户 %1 在人人可写的粘滞文件夹中的符号链接；不跟随这样的链接</translation>
    </message>
    <message>
        <source>%1 MiB</source>
        <translation>%1 MiB</translation>
    </message>
    <message>
        <source>%1 KiB</source>
        <translation>%1 KiB</translation>
    </message>
    <message numerus="yes">
        <source>%n byte(s)</source>
        <translation>
            <numerusform>%n 字节</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>WindowOptions</name>
    <message>
        <source>taven9: cannot write to standard output: %1
</source>
        <translation>taven9: 无法写入标准输出：%1
</translation>
    </message>
    <message>
        <source>Commissions and checks a TAVEN9 temperature transmitter over a serial line (Modbus RTU).
Without options it opens the window. Qt&apos;s own options, such as -platform NAME, apply.</source>
        <translation>在串口上（Modbus RTU）调试和检查 TAVEN9 温度变送器。
不带选项时打开窗口。Qt 自己的选项（如 -platform NAME）照常可用。</translation>
    </message>
    <message>
        <source>Show this text and exit.</source>
        <translation>显示本帮助并退出。</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>显示版本并退出。</translation>
    </message>
    <message>
        <source>Show which device each COM port opens and the serial devices that no COM port maps to, then exit.</source>
        <translation>显示各 COM 串口打开的设备和没有 COM 串口映射到的串口设备，然后退出。</translation>
    </message>
    <message>
        <source>With --ports: the listing as one JSON object.</source>
        <translation>与 --ports 同用：清单为一个 JSON 对象。</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>多余的参数“%1”。</translation>
    </message>
    <message>
        <source>--json goes with --ports.</source>
        <translation>--json 只与 --ports 同用。</translation>
    </message>
    <message>
        <source>taven9: %1
Try &apos;taven9 --help&apos;.
</source>
        <translation>taven9: %1
用法见 taven9 --help
</translation>
    </message>
    <message>
        <source>Usage: taven9 [options]
</source>
        <translation>用法：taven9 [选项]
</translation>
    </message>
    <message>
        <source>
Ports: COMn opens the device that the entry comn of the ports directory links to
($TAVEN9_PORTS_DIR, else $XDG_CONFIG_HOME/taven9/ports, else ~/.config/taven9/ports),
and /dev/ttyS(n-1) where there is no such entry. See taven9(1).
</source>
        <translation>
端口映射：COMn 打开端口目录中 comn 项所链接的设备（$TAVEN9_PORTS_DIR，或
$XDG_CONFIG_HOME/taven9/ports，或 ~/.config/taven9/ports），没有该项时打开
/dev/ttyS(n-1)。详见 taven9(1)。
</translation>
    </message>
</context>
</TS>
