#!/usr/bin/env python3
"""Writes a log as taven9-cli watch --csv writes it, for the trend benchmark.

    bench/trendlog.py FILE [--stations 8] [--hours 24] [--every 1]

A bus of STATIONS transmitters read one after the other every EVERY seconds for HOURS hours
(8 stations, 1 s and 24 h make 691,200 rows): temperatures that drift over the day with a
little noise, one decimal as the transmitter gives them; a station that stops answering for ten
minutes (a timeout, then missing rows until it answers again), a channel that reports the error
value for an hour, and the port lost for half a minute.
"""

import argparse
import datetime
import math
import random


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("file")
    parser.add_argument("--stations", type=int, default=8)
    parser.add_argument("--hours", type=float, default=24)
    parser.add_argument("--every", type=float, default=1)
    args = parser.parse_args()

    rng = random.Random(1)
    start = datetime.datetime(2027, 1, 1, 0, 0, 0, tzinfo=datetime.timezone.utc)
    cycles = int(args.hours * 3600 / args.every)
    # Station 3 is silent for ten minutes from 05:00, channel 2 of station 5 reports the error
    # value from 09:00 to 10:00, the port is lost for 30 s at 12:00.
    silent = (5 * 3600, 5 * 3600 + 600)
    error = (9 * 3600, 10 * 3600)
    lost = (12 * 3600, 12 * 3600 + 30)
    with open(args.file, "w", encoding="utf-8", newline="\n") as log:
        log.write("utc,monotonic_s,station,port,port_id,baud,temp1_°C,temp2_°C,temp3_°C,status\n")
        rows = []
        for cycle in range(cycles):
            second = cycle * args.every
            for s in range(1, args.stations + 1):
                at = start + datetime.timedelta(seconds=second, milliseconds=5 * s)
                utc = at.strftime("%Y-%m-%dT%H:%M:%S.") + "%03dZ" % (at.microsecond // 1000)
                mono = "%.3f" % (1000 + second + 0.005 * s)
                head = "%s,%s,%d,COM3,,9600," % (utc, mono, s)
                if lost[0] <= second < lost[1]:
                    rows.append(head + ",,,port-lost\n")
                    continue
                if s == 3 and silent[0] <= second < silent[1]:
                    why = "timeout" if second == silent[0] else "missing"
                    rows.append(head + ",,," + why + "\n")
                    continue
                temps = []
                for c in range(3):
                    if s == 5 and c == 1 and error[0] <= second < error[1]:
                        temps.append("error")
                        continue
                    day = 2.0 * math.sin(2 * math.pi * (second / 86400.0) + s + c)
                    value = 20 + s * 0.8 + c * 0.4 + day + rng.gauss(0, 0.08)
                    tenths = round(value * 10)
                    whole, tenth = divmod(abs(tenths), 10)
                    text = ("-" if tenths < 0 else "") + str(whole)
                    if tenth:
                        text += "." + str(tenth)
                    temps.append(text)
                rows.append(head + ",".join(temps) + ",ok\n")
            if len(rows) > 10000:
                log.writelines(rows)
                rows = []
        log.writelines(rows)


if __name__ == "__main__":
    main()
