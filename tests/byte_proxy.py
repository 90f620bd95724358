#!/usr/bin/python3
"""A TCP proxy on 127.0.0.1 that writes down what crosses it.

Prints the port it listens on, then passes every connection on to 127.0.0.1:TARGET, writing a
line to LOG for each piece it passes: the connection's number (from 1), ">" toward the server
or "<" from it, and the bytes in hex.
Usage: byte_proxy.py TARGET LOG
"""
import socket
import sys
import threading

target = int(sys.argv[1])
log = open(sys.argv[2], "w", buffering=1)
lock = threading.Lock()


def note(number, direction, data):
    with lock:
        log.write("%d %s %s\n" % (number, direction, data.hex(" ")))


def pump(number, source, sink, direction):
    while True:
        try:
            data = source.recv(65536)
        except OSError:
            data = b""
        if not data:
            break
        note(number, direction, data)
        try:
            sink.sendall(data)
        except OSError:
            break
    for end in (sink, source):
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(8)
print(server.getsockname()[1], flush=True)
number = 0
while True:
    client, _ = server.accept()
    number += 1
    note(number, "+", b"")
    upstream = socket.create_connection(("127.0.0.1", target))
    for args in ((client, upstream, ">"), (upstream, client, "<")):
        threading.Thread(target=pump, args=(number,) + args, daemon=True).start()
