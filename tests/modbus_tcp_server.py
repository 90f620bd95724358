#!/usr/bin/python3
"""A Modbus TCP server holding the transmitter's registers, as a gateway's far side would.

Prints the port it listens on (on 127.0.0.1), then serves until it is ended. The temperatures
are 21.5, -0.5 and the error value; the station is unit 1.
"""
import asyncio
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server.async_io import ModbusTcpServer


async def main():
    registers = [0] * 0x40
    registers[0x00] = 215
    registers[0x01] = 1  # station address
    registers[0x02] = 5  # baud-rate code
    registers[0x03] = 10  # update interval
    registers[0x28:0x2B] = [215, 0xFFFB, 0xF800]
    holding = ModbusSequentialDataBlock(0, registers)
    # zero_mode: register n is address n, as on the transmitter
    slave = ModbusSlaveContext(hr=holding, zero_mode=True)
    context = ModbusServerContext(slaves={1: slave}, single=False)
    server = ModbusTcpServer(context, address=("127.0.0.1", 0))
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    print(server.server.sockets[0].getsockname()[1], flush=True)
    await task


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
