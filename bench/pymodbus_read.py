#!/usr/bin/python3
# One read of the three live temperatures (station 1, registers 0x0028 to 0x002A) with pymodbus,
# printed as degrees: a whole-process reference of the process benchmark. (pymodbus 3.0 on
# Debian 12 gives up at once with a time-out below one second, so it waits up to 1 s.)
#   bench/pymodbus_read.py DEVICE RATE
import sys

from pymodbus.client import ModbusSerialClient

client = ModbusSerialClient(sys.argv[1], baudrate=int(sys.argv[2]), timeout=1)
if not client.connect():
    sys.exit("cannot open " + sys.argv[1])
reply = client.read_holding_registers(0x28, 3, slave=1)
client.close()
if reply.isError():
    sys.exit("no valid reply")
print(" ".join(str((r - 65536 if r >= 32768 else r) / 10) for r in reply.registers))
