#!/usr/bin/python3
"""Announces one DNS-SD service with python-zeroconf, independently of avahi.

usage: zeroconf_announce.py INSTANCE TYPE PORT HOST ADDRESS [TXT-STRING ...]

The TXT strings go into the record as given, in this order (duplicates and
any case kept). Prints "announced" once registered; on SIGTERM or SIGINT it
withdraws the service (goodbye packets) and exits.
"""
import signal
import socket
import sys
import threading

from zeroconf import IPVersion, ServiceInfo, Zeroconf


def main():
    instance, service_type, port, host, address = sys.argv[1:6]
    txt = b"".join(bytes([len(s)]) + s for s in (a.encode() for a in sys.argv[6:]))
    info = ServiceInfo(
        service_type,
        f"{instance}.{service_type}",
        port=int(port),
        properties=txt,
        server=host,
        addresses=[socket.inet_aton(address)],
    )
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    zc = Zeroconf(interfaces=[address], ip_version=IPVersion.V4Only)
    zc.register_service(info, allow_name_change=False)
    print("announced", flush=True)
    stop.wait()
    zc.unregister_service(info)
    zc.close()


if __name__ == "__main__":
    main()
