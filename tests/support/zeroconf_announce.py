#!/usr/bin/python3
"""Announces one DNS-SD service with python-zeroconf, independently of avahi.

usage: zeroconf_announce.py INSTANCE TYPE PORT HOST ADDRESS [TXT-STRING ...] [-- TXT-STRING ...]...

The TXT strings go into the record as given, in this order (duplicates and
any case kept). Prints "announced" once registered. Each "--" starts another
TXT record: on SIGUSR1 the service is announced again with the next one and
"updated N" is printed (N counts from 1). On SIGTERM or SIGINT it withdraws
the service (goodbye packets) and exits.
"""
import signal
import socket
import sys
import threading

from zeroconf import IPVersion, ServiceInfo, Zeroconf


def txt_records(strings):
    records = [[]]
    for s in strings:
        if s == "--":
            records.append([])
        else:
            records[-1].append(s)
    return [b"".join(bytes([len(s)]) + s for s in (a.encode() for a in r)) for r in records]


def main():
    instance, service_type, port, host, address = sys.argv[1:6]
    records = txt_records(sys.argv[6:])

    def service_info(txt):
        return ServiceInfo(
            service_type,
            f"{instance}.{service_type}",
            port=int(port),
            properties=txt,
            server=host,
            addresses=[socket.inet_aton(address)],
        )

    info = service_info(records[0])
    stop = threading.Event()
    next_record = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    signal.signal(signal.SIGUSR1, lambda *_: next_record.set())
    zc = Zeroconf(interfaces=[address], ip_version=IPVersion.V4Only)
    zc.register_service(info, allow_name_change=False)
    print("announced", flush=True)
    updates = 0
    while not stop.wait(0.05):
        if not next_record.is_set():
            continue
        next_record.clear()
        if updates + 1 >= len(records):
            continue
        updates += 1
        info = service_info(records[updates])
        zc.update_service(info)
        print(f"updated {updates}", flush=True)
    zc.unregister_service(info)
    zc.close()


if __name__ == "__main__":
    main()
