#!/usr/bin/python3
"""pyserial's example RFC 2217 server (Debian's python3-serial) on 127.0.0.1 only.

Runs the example as it stands, with the sockets and modem lines around it changed: it listens
on 127.0.0.1, not on every address, on a port that the system picks and that it prints first;
and the modem lines, which a pseudo-terminal does not have, read as off and are set to nothing.
Usage: rfc2217_server.py SERIALPORT
"""
import runpy
import socket
import sys

import serial

EXAMPLE = "/usr/share/doc/python3-serial/examples/rfc2217_server.py"

_bind = socket.socket.bind
_listen = socket.socket.listen


def bind_loopback(self, address):
    _bind(self, ("127.0.0.1", 0) if address[0] == "" else address)


def listen_and_tell(self, *args):
    _listen(self, *args)
    print(self.getsockname()[1], flush=True)


socket.socket.bind = bind_loopback
socket.socket.listen = listen_and_tell
for setter in ("_update_dtr_state", "_update_rts_state", "_update_break_state"):
    setattr(serial.Serial, setter, lambda self: None)
for line in ("cts", "dsr", "ri", "cd"):
    setattr(serial.Serial, line, property(lambda self: False))

sys.argv = [EXAMPLE, sys.argv[1]]
runpy.run_path(EXAMPLE, run_name="__main__")
