#!/usr/bin/python3
"""A UDP relay in front of an SNMP agent, for tests: passes each request to
the agent and its answer back, writes a line per request (its PDU type and
first OID) to a log, and can play an agent that does not take GetBulk:
it drops GetBulkRequests (--refuse-bulk drop: the client times out) or
answers them with genErr (--refuse-bulk genErr); or an agent that goes
silent after a GetBulk it would have to cut (--refuse-bulk silent: a
GetBulk asking for more than 64 bindings gets no answer, and neither does
any request in the 2 seconds after it).

    snmp_proxy.py LISTEN_ADDRESS LISTEN_PORT AGENT_ADDRESS AGENT_PORT LOG [--refuse-bulk drop|genErr|silent]

Runs until stopped (by its PID).
"""
import select
import socket
import sys
import time

TYPES = {0xA0: "get", 0xA1: "getnext", 0xA3: "set", 0xA5: "getbulk"}


def read_tlv(data, at):
    """(tag, start of the value, end of the value) of the TLV at `at`."""
    tag, length = data[at], data[at + 1]
    at += 2
    if length & 0x80:
        octets = length & 0x7F
        length = int.from_bytes(data[at:at + octets], "big")
        at += octets
    return tag, at, at + length


def encode_length(length):
    if length < 0x80:
        return bytes([length])
    octets = length.to_bytes((length.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(octets)]) + octets


def tlv(tag, value):
    return bytes([tag]) + encode_length(len(value)) + value


def parts(message):
    """The version, community and PDU TLVs of a community message, and the PDU's fields."""
    _, at, end = read_tlv(message, 0)
    fields = []
    while at < end:
        tag, start, stop = read_tlv(message, at)
        fields.append((tag, message[at:stop], start, stop))
        at = stop
    return fields


def first_oid(pdu_fields):
    varbinds = pdu_fields[3]
    _, at, _ = read_tlv(varbinds[1], 0)
    if at >= len(varbinds[1]):
        return ""
    _, at, _ = read_tlv(varbinds[1], at)  # the first binding
    _, start, stop = read_tlv(varbinds[1], at)
    raw = varbinds[1][start:stop]
    arcs = [raw[0] // 40, raw[0] % 40]
    value = 0
    for octet in raw[1:]:
        value = (value << 7) | (octet & 0x7F)
        if not octet & 0x80:
            arcs.append(value)
            value = 0
    return ".".join(str(a) for a in arcs)


def pdu_fields(pdu):
    _, at, end = read_tlv(pdu, 0)
    fields = []
    while at < end:
        tag, start, stop = read_tlv(pdu, at)
        fields.append((tag, pdu[at:stop]))
        at = stop
    return fields


def gen_err(message):
    """The answer of an agent that refuses the request with genErr, bindings as asked."""
    version, community, pdu = [f[1] for f in parts(message)]
    fields = pdu_fields(pdu)
    body = fields[0][1] + tlv(0x02, b"\x05") + tlv(0x02, b"\x01") + fields[3][1]
    return tlv(0x30, version + community + tlv(0xA2, body))


def bulk_bindings(pdu):
    """The bindings a GetBulkRequest asks for: non-repeaters, plus the others times max-repetitions."""
    fields = pdu_fields(pdu)
    non_repeaters = int.from_bytes(fields[1][1][2:], "big")
    repetitions = int.from_bytes(fields[2][1][2:], "big")
    varbinds = fields[3][1]
    _, at, end = read_tlv(varbinds, 0)
    count = 0
    while at < end:
        _, _, at = read_tlv(varbinds, at)
        count += 1
    return min(non_repeaters, count) + max(count - non_repeaters, 0) * repetitions


def main():
    listen = (sys.argv[1], int(sys.argv[2]))
    agent = (sys.argv[3], int(sys.argv[4]))
    log = open(sys.argv[5], "a", buffering=1)
    refuse = sys.argv[7] if len(sys.argv) > 7 and sys.argv[6] == "--refuse-bulk" else None
    front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    front.bind(listen)
    backs = {}  # client address -> its socket towards the agent
    silent_until = 0.0
    while True:
        readable, _, _ = select.select([front, *backs.values()], [], [])
        for sock in readable:
            if sock is front:
                message, client = front.recvfrom(65535)
                try:
                    pdu = parts(message)[2][1]
                    kind = TYPES.get(pdu[0], hex(pdu[0]))
                    log.write(f"{kind} {first_oid(pdu_fields(pdu))}\n")
                except (IndexError, ValueError):
                    kind = "?"
                if kind == "getbulk" and refuse == "drop":
                    continue
                if refuse == "silent" and kind == "getbulk" and bulk_bindings(pdu) > 64:
                    silent_until = time.monotonic() + 2
                if time.monotonic() < silent_until:
                    log.write("(silent)\n")
                    continue
                if kind == "getbulk" and refuse == "genErr":
                    front.sendto(gen_err(message), client)
                    continue
                if client not in backs:
                    backs[client] = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                    backs[client].connect(agent)
                backs[client].send(message)
            else:
                answer = sock.recv(65535)
                client = next(c for c, s in backs.items() if s is sock)
                front.sendto(answer, client)


if __name__ == "__main__":
    main()
