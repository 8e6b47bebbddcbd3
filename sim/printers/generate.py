#!/usr/bin/env python3
"""Writes the simulated printers' .snmprec files (one folder per printer,
the file named after the community that selects it).

    sim/printers/generate.py            # rewrites sim/printers/*/public.snmprec

qt58          the supported model as a driver developer meets it: system
              group, Host Resources (controller, scanner, copier and fax
              units, disks, memory), Printer MIB (trays with media sizes in
              several units, outputs, duplex path, supplies, alerts,
              localisation) and the vendor objects the plug-in reads.
qt58-late     a second printer of the model, answering discovery 400 ms late.
qt58-edge     the supported model at the edges a real device can reach:
              more devices and trays than the plug-in keeps, texts longer
              than their fields, unknown and negative levels.
other-vendor  a laser printer of another maker (an unsupported sysObjectID)
              with the standard Printer MIB and Host Resources tables.
inkjet        an ink printer of a third maker, shaped as real ones answer.
near-miss     the supported prefix continued by a digit in its last arc.
hostile       the supported model whose texts hold markup, terminal control and
              a right-to-left override.
qt58-sparse   the supported model shaped as real printers answer: objects and
              columns left out, sparse indexes, values of other types, toner
              reported as cartridges (type 21), texts in UTF-8 with a line
              feed, job identifiers shorter and longer than eight octets.
qt58-short    the supported model whose MIB ends inside its supply table: the
              first columns of its tables answer, the last ones do not (an
              SNMPv1 agent says noSuchName past its last object).
qt58-busy     the supported model with 2,000 jobs.
colour-laser  another maker's colour laser with identity, page counters,
              colours, a waste box, unusual levels and alerts in every column.
qt58-numbered the supported model whose job table is indexed by device and job
              number, its identifier table by the identifier's octets.
qt58-refusing the supported model that refuses its alert table: every request
              that meets its first alert answers genErr (snmpsimd's error
              variation says resourceUnavailable, which SNMPv1 answers as
              genErr).
qt58-sjis     the supported model with its texts in Shift_JIS, as both its
              localisations declare.
utf16-laser   another maker's laser printer with its texts in UTF-16.
qt58-utf16    the supported model whose console localisation is UTF-16: its
              name and location hold zero octets.
qt58-mixed-ids the supported model whose job identifiers are of one to eight
              octets mixed: its first job has no identifier rows yet and an
              ended job's identifier rows linger, so the job table and the
              identifier table start with rows of other lengths.
qt58-unpaired the supported model whose job table is indexed by device and job
              number, with the identifier rows of an ended job left before
              the others: its jobs pair with no identifier for certain.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

SUPPORTED = "1.3.6.1.4.1.32473.1.1.2.1.3.7.86.84.45.81.84.53.56"
VENDOR = "1.3.6.1.4.1.46712"

INTEGER, OCTETS, HEX, OID, COUNTER, GAUGE, TICKS = "2", "4", "4x", "6", "65", "66", "67"


def arcs(oid):
    return [int(a) for a in oid.split(".")]


class Mib:
    def __init__(self):
        self.rows = {}
        self.writable = {}  # served to the write community "private"

    def put(self, oid, tag, value):
        self.rows[oid] = (tag, str(value))

    def put_writable(self, oid, tag, value):
        """Read-only to "public"; settable by "private" (snmpsimd's writecache)."""
        self.rows[oid] = (tag, str(value))
        self.writable[oid] = (f"{tag}:writecache", f"value={value}")

    def write(self, name):
        folder = os.path.join(HERE, name)
        os.makedirs(folder, exist_ok=True)
        for community, rows in (("public", self.rows), ("private", self.writable)):
            path = os.path.join(folder, f"{community}.snmprec")
            if not rows:
                if os.path.exists(path):
                    os.remove(path)
                continue
            with open(path, "w") as out:
                for oid in sorted(rows, key=arcs):
                    tag, value = rows[oid]
                    out.write(f"{oid}|{tag}|{value}\n")


def system(mib, descr, object_id, name, location, uptime=8640000):
    mib.put("1.3.6.1.2.1.1.1.0", OCTETS, descr)
    mib.put("1.3.6.1.2.1.1.2.0", OID, object_id)
    mib.put("1.3.6.1.2.1.1.3.0", TICKS, uptime)
    mib.put("1.3.6.1.2.1.1.4.0", OCTETS, "print-support@example.invalid")
    mib.put("1.3.6.1.2.1.1.5.0", OCTETS, name)
    mib.put("1.3.6.1.2.1.1.6.0", OCTETS, location)
    mib.put("1.3.6.1.2.1.1.7.0", INTEGER, 72)


def storage(mib, rows, memory_kib):
    mib.put("1.3.6.1.2.1.25.2.2.0", INTEGER, memory_kib)
    for index, (kind, descr, unit, size, used) in enumerate(rows, 1):
        base = "1.3.6.1.2.1.25.2.3.1"
        mib.put(f"{base}.1.{index}", INTEGER, index)
        mib.put(f"{base}.2.{index}", OID, f"1.3.6.1.2.1.25.2.1.{kind}")
        mib.put(f"{base}.3.{index}", OCTETS, descr)
        mib.put(f"{base}.4.{index}", INTEGER, unit)
        mib.put(f"{base}.5.{index}", INTEGER, size)
        mib.put(f"{base}.6.{index}", INTEGER, used)


def devices(mib, rows):
    """rows: (hrDeviceIndex, type OID, description, status)."""
    for index, kind, descr, status in rows:
        base = "1.3.6.1.2.1.25.3.2.1"
        mib.put(f"{base}.1.{index}", INTEGER, index)
        mib.put(f"{base}.2.{index}", OID, kind)
        mib.put(f"{base}.3.{index}", OCTETS, descr)
        mib.put(f"{base}.4.{index}", OID, "0.0")
        mib.put(f"{base}.5.{index}", INTEGER, status)
        mib.put(f"{base}.6.{index}", COUNTER, 0)


def hr_type(n):
    return f"1.3.6.1.2.1.25.3.1.{n}"


def vendor_type(n):
    return f"{VENDOR}.8.52.2.{n}"


def printer_status(mib, rows):
    """hrPrinterTable rows: (hrDeviceIndex, status, error state hex)."""
    for index, status, errors in rows:
        mib.put(f"1.3.6.1.2.1.25.3.5.1.1.{index}", INTEGER, status)
        mib.put(f"1.3.6.1.2.1.25.3.5.1.2.{index}", HEX, errors)


def put_row(mib, entry, index, columns, row):
    """One table row: columns maps a key of `row` to (column number, tag)."""
    for key, (column, tag) in columns.items():
        if key in row:
            mib.put(f"{entry}.{column}.{index}", tag, row[key])


def input_trays(mib, trays):
    """trays: dicts of the prtInputTable columns, indexed 1.. under device 1."""
    columns = {
        "type": (2, INTEGER), "dim_unit": (3, INTEGER), "declared_feed": (4, INTEGER),
        "declared_xfeed": (5, INTEGER), "feed": (6, INTEGER), "xfeed": (7, INTEGER),
        "capacity_unit": (8, INTEGER), "max": (9, INTEGER), "level": (10, INTEGER),
        "status": (11, INTEGER), "media_name": (12, OCTETS), "name": (13, OCTETS),
        "vendor": (14, OCTETS), "model": (15, OCTETS), "version": (16, OCTETS),
        "serial": (17, OCTETS), "description": (18, OCTETS), "security": (19, INTEGER),
        "media_weight": (20, INTEGER), "media_type": (21, OCTETS), "media_color": (22, OCTETS),
    }
    for index, tray in enumerate(trays, 1):
        row = {"declared_feed": tray.get("feed", -2), "declared_xfeed": tray.get("xfeed", -2),
               "status": 0, "vendor": "Ventra", "version": "1.0", "serial": f"T{index:04d}",
               "security": 5, "media_weight": 80, "media_color": "white", **tray}
        put_row(mib, "1.3.6.1.2.1.43.8.2.1", f"1.{index}", columns, row)


def output_trays(mib, trays):
    columns = {
        "type": (2, INTEGER), "capacity_unit": (3, INTEGER), "max": (4, INTEGER),
        "remaining": (5, INTEGER), "status": (6, INTEGER), "name": (7, OCTETS),
        "vendor": (8, OCTETS), "model": (9, OCTETS), "description": (12, OCTETS),
        "offset_stacking": (24, INTEGER),
    }
    for index, tray in enumerate(trays, 1):
        row = {"capacity_unit": 8, "status": 0, "vendor": "Ventra", **tray}
        put_row(mib, "1.3.6.1.2.1.43.9.2.1", f"1.{index}", columns, row)


def media_paths(mib, types):
    for index, kind in enumerate(types, 1):
        mib.put(f"1.3.6.1.2.1.43.13.4.1.9.1.{index}", INTEGER, kind)


def supplies(mib, rows):
    """rows: (class, type, description, unit, max, level[, colorant index]); the colorant
    index is 1 unless given."""
    columns = {"marker": (2, INTEGER), "colorant": (3, INTEGER), "class": (4, INTEGER), "type": (5, INTEGER),
               "description": (6, OCTETS), "unit": (7, INTEGER), "max": (8, INTEGER), "level": (9, INTEGER)}
    for index, (klass, kind, descr, unit, maximum, level, *colorant) in enumerate(rows, 1):
        row = {"marker": 1, "colorant": colorant[0] if colorant else 1, "class": klass, "type": kind,
               "description": descr, "unit": unit, "max": maximum, "level": level}
        put_row(mib, "1.3.6.1.2.1.43.11.1.1", f"1.{index}", columns, row)


def colorants(mib, rows):
    """prtMarkerColorantTable: {colorant index: value ("black", "cyan", ...)}."""
    for index, value in rows.items():
        mib.put(f"1.3.6.1.2.1.43.12.1.1.2.1.{index}", INTEGER, 1)  # marker
        mib.put(f"1.3.6.1.2.1.43.12.1.1.3.1.{index}", INTEGER, 3)  # role: process
        mib.put(f"1.3.6.1.2.1.43.12.1.1.4.1.{index}", OCTETS, value)
        mib.put(f"1.3.6.1.2.1.43.12.1.1.5.1.{index}", INTEGER, 256)  # tonality


def markers(mib, rows):
    """prtMarkerTable rows: (counter unit, life count, power-on count or None)."""
    for index, (unit, life, power_on) in enumerate(rows, 1):
        base = "1.3.6.1.2.1.43.10.2.1"
        mib.put(f"{base}.2.1.{index}", INTEGER, 3)  # electrophotographic laser
        mib.put(f"{base}.3.1.{index}", INTEGER, unit)
        mib.put(f"{base}.4.1.{index}", COUNTER, life)
        if power_on is not None:
            mib.put(f"{base}.5.1.{index}", COUNTER, power_on)


def serial_number(mib, serial):
    mib.put("1.3.6.1.2.1.43.5.1.1.17.1", OCTETS, serial)  # prtGeneralSerialNumber


def entities(mib, rows):
    """ENTITY-MIB entPhysicalTable rows: (description, firmware revision)."""
    for index, (descr, firmware) in enumerate(rows, 1):
        mib.put(f"1.3.6.1.2.1.47.1.1.1.1.2.{index}", OCTETS, descr)
        mib.put(f"1.3.6.1.2.1.47.1.1.1.1.9.{index}", OCTETS, firmware)


def alerts(mib, rows):
    """rows: (index, severity, group, group index, location, code, description[, training level]);
    the training level is 2 (unknown) unless given."""
    columns = {"severity": (2, INTEGER), "training": (3, INTEGER), "group": (4, INTEGER),
               "group_index": (5, INTEGER), "location": (6, INTEGER), "code": (7, INTEGER),
               "description": (8, OCTETS), "time": (9, TICKS)}
    for index, severity, group, group_index, location, code, descr, *training in rows:
        row = {"severity": severity, "training": training[0] if training else 2, "group": group,
               "group_index": group_index, "location": location, "code": code, "description": descr,
               "time": 8600000 + index * 100}
        put_row(mib, "1.3.6.1.2.1.43.18.1.1", f"1.{index}", columns, row)


def localisation(mib, charset):
    mib.put("1.3.6.1.2.1.43.5.1.1.2.1", INTEGER, 1)        # prtGeneralCurrentLocalization
    mib.put("1.3.6.1.2.1.43.7.1.1.2.1.1", OCTETS, "en")    # language
    mib.put("1.3.6.1.2.1.43.7.1.1.3.1.1", OCTETS, "US")    # country
    mib.put("1.3.6.1.2.1.43.7.1.1.4.1.1", INTEGER, charset)


def netware_name(mib, name):
    mib.put(f"{VENDOR}.8.64.4.2.1.7.10.19159104", OCTETS, name)


def hex_text(text):
    return text.encode("utf-8").hex()


def date_and_time(year, month, day, hour, minutes, seconds, zone=None):
    """DateAndTime as hex: 8 octets, or 11 with a time zone (sign, hours, minutes)."""
    octets = bytes([year >> 8, year & 0xFF, month, day, hour, minutes, seconds, 0])
    if zone is not None:
        octets += bytes([ord(zone[0]), zone[1], zone[2]])
    return octets.hex()


def vendor_charsets(mib, rows):
    """Vendor localisation rows: (row, localisation, character set); the last row is current."""
    for row, localisation, charset in rows:
        mib.put(f"{VENDOR}.8.51.3.1.1.1.{row}", INTEGER, localisation)
        mib.put(f"{VENDOR}.8.51.4.1.1.7.{row}.{localisation}", INTEGER, charset)


def localised_texts(mib, texts, encoding="utf-8"):
    """texts: {(device, value, charset): text}."""
    for (device, value, charset), text in texts.items():
        mib.put(f"{VENDOR}.8.51.5.1.1.4.{device}.{value}.{charset}", HEX, text.encode(encoding).hex())


def job_numbers(rows):
    """Each job's number on its device, counted in the order of the identifier
    index (length, then octets), so that both tables list the jobs alike."""
    numbers = {}
    for job in sorted(rows, key=lambda job: (job["device"], len(job["id"]), job["id"])):
        numbers[(job["device"], tuple(job["id"]))] = 1 + sum(1 for key in numbers if key[0] == job["device"])
    return numbers


def jobs(mib, rows, numbered=False):
    """rows: dicts with device, id (8 octets, or as many as a printer gives), name, state
    (1-12), type, value, status, phase and reason (localised integers), counts (two
    unsigned), times (three hex). A row may leave out columns ("omit": column suffixes)
    or give one another type ("odd": {suffix: (tag, value)}). Every table is indexed by
    device, length and the identifier's octets; `numbered` indexes the job table
    (6.1.1, 16.1.1) by device and job number instead, the identifier table (10.1.1)
    staying as it is."""
    numbers = job_numbers(rows) if numbered else {}
    for job in rows:
        octets = ".".join(str(octet) for octet in job["id"])
        id_index = f"{job['device']}.{len(job['id'])}.{octets}"
        index = f"{job['device']}.{numbers[(job['device'], tuple(job['id']))]}" if numbered else id_index
        base = f"{VENDOR}.8.59"
        job_rows = Mib()
        if job["name"].isascii():
            job_rows.put(f"{base}.6.1.1.3.{index}", OCTETS, job["name"])
        else:
            job_rows.put(f"{base}.6.1.1.3.{index}", HEX, hex_text(job["name"]))
        job_rows.put(f"{base}.6.1.1.4.{index}", OID, f"{VENDOR}.8.58.2.{job['state']}")
        job_rows.put(f"{base}.6.1.1.5.{index}", INTEGER, job["status"])
        job_rows.put(f"{base}.6.1.1.6.{index}", INTEGER, job["phase"])
        job_rows.put(f"{base}.6.1.1.9.{index}", INTEGER, job["type"])
        job_rows.put(f"{base}.6.1.1.10.{index}", INTEGER, job["value"])
        job_rows.put(f"{base}.10.1.1.7.{id_index}", INTEGER, job["reason"])
        job_rows.put(f"{base}.10.1.1.10.{id_index}", HEX, job["times"][0])
        job_rows.put(f"{base}.16.1.1.4.{index}", HEX, job["times"][1])
        job_rows.put(f"{base}.16.1.1.5.{index}", GAUGE, job["counts"][0])
        job_rows.put(f"{base}.16.1.1.6.{index}", COUNTER, job["counts"][1])
        job_rows.put(f"{base}.16.1.1.7.{index}", HEX, job["times"][2])
        for suffix, (tag, value) in job.get("odd", {}).items():
            job_rows.put(f"{base}.{suffix}.{index}", tag, value)
        for suffix in job.get("omit", ()):
            del job_rows.rows[f"{base}.{suffix}.{id_index if suffix.startswith('10.') else index}"]
        mib.rows.update(job_rows.rows)
        cancel = f"{VENDOR}.8.76.3.2.1.1.101.{len(job['id'])}.{octets}"
        mib.put_writable(cancel, INTEGER, 0)


A4_LEF = {"dim_unit": 4, "feed": 297000, "xfeed": 210000}
A4_SEF = {"dim_unit": 4, "feed": 210000, "xfeed": 297000}
LETTER_LEF = {"dim_unit": 4, "feed": 279400, "xfeed": 215900}
CONTROLLER = "Printer Controller v2.14.3 - Processor"


def qt58():
    qt58_mib("QT58-3F-EAST", "Building 2, 3rd floor, copy room").write("qt58")


def qt58_late():
    """A second printer of the model whose sysObjectID answer comes 400 ms late."""
    mib = qt58_mib("QT58-2F-WEST", "Building 2, 2nd floor, west wing")
    mib.put("1.3.6.1.2.1.1.2.0", "6:delay", f"value={SUPPORTED}.1,wait=400")
    mib.write("qt58-late")


def qt58_mib(name, location):
    mib = Mib()
    system(mib, "Ventra QT58 colour MFP; Printer Controller v2.14.3; engine 1.07", SUPPORTED + ".1",
           name, location)
    storage(mib, [(2, "Main memory", 1024, 524288, 201326),
                  (4, "Fixed disk /spool", 4096, 78125000, 1250000),
                  (8, "RAM disk /fonts", 1024, 65536, 12000),
                  (9, "Flash /firmware", 4096, 65536, 40000)], 524288)
    devices(mib, [(1, hr_type(3), CONTROLLER, 2),
                  (2, hr_type(5), "Ventra QT58 print engine", 2),
                  (3, hr_type(6), "Fixed disk 320 GB", 2),
                  (4, hr_type(4), "Ethernet 1000BASE-T", 2),
                  (102, vendor_type(102), "Colour scanner 600 dpi", 2),
                  (103, vendor_type(103), "Copier unit", 2),
                  (104, vendor_type(104), "Fax unit G3", 3),
                  (105, vendor_type(105), "Document feeder, duplex scan", 2),
                  (108, vendor_type(108), "Finisher FS-5", 5)])
    printer_status(mib, [(2, 4, "00"), (7, 3, "2004")])  # the last row counts: idle, lowToner, inputTrayEmpty
    input_trays(mib, [
        {"type": 5, **A4_LEF, "capacity_unit": 8, "max": 100, "level": 40, "media_name": "A4",
         "name": "Bypass Tray", "model": "MPT-100", "description": "Multi-purpose tray",
         "media_type": "stationery"},
        {"type": 3, **A4_SEF, "capacity_unit": 8, "max": 550, "level": 275, "media_name": "A4",
         "name": "Tray 1", "model": "PF-550", "description": "Paper cassette 1", "media_type": "stationery"},
        {"type": 3, **LETTER_LEF, "capacity_unit": 8, "max": 550, "level": -3, "media_name": "Letter",
         "name": "Tray 2", "model": "PF-550", "description": "Paper cassette 2", "media_type": "stationery"},
        {"type": 3, "dim_unit": 3, "feed": 110000, "xfeed": 85000, "capacity_unit": 8, "max": 550,
         "level": -2, "media_name": "Letter", "name": "Tray 3", "model": "PF-550",
         "description": "Paper cassette 3 (inch units)", "media_type": "recycled"},
        {"type": 4, **A4_LEF, "capacity_unit": 19, "max": 100, "level": 80, "media_name": "A4",
         "name": "Large Capacity Feeder", "model": "LCF-3000", "description": "Side deck, 3000 sheets",
         "media_type": "stationery"},
    ])
    output_trays(mib, [
        {"type": 3, "max": 500, "remaining": 300, "name": "Center Tray", "model": "Center Tray",
         "description": "Face-down centre tray", "offset_stacking": 4},
        {"type": 3, "max": 3000, "remaining": 2900, "name": "Finisher Tray", "model": "FS-5 Finisher",
         "description": "Finisher main tray", "offset_stacking": 3},
    ])
    media_paths(mib, [5, 3])  # simplex, then a long-edge duplex path
    supplies(mib, [(3, 3, "Black Toner (K)", 13, 100, 62, 1),
                   (3, 3, "Cyan Toner (C)", 13, 100, -3, 2),
                   (3, 3, "Magenta Toner (M)", 13, 100, -2, 3),
                   (3, 3, "Yellow Toner (Y)", 13, 100, 8, 4),
                   (4, 4, "Waste Toner Box", 13, 100, 35, 0),
                   (3, 9, "Drum Unit", 7, 120000, 91000, 0)])
    alerts(mib, [(1, 4, 11, 4, 0, 1104, "Yellow toner is low", 3),
                 (2, 3, 8, 4, 0, 808, "Tray 3: paper empty", 4)])
    colorants(mib, {1: "black", 2: "cyan", 3: "magenta", 4: "yellow"})
    markers(mib, [(7, 254310, 1210)])
    serial_number(mib, f"QT58-{sum(name.encode()) % 100000:05d}")
    entities(mib, [("Ventra QT58", "2.14.3")])
    localisation(mib, 106)
    netware_name(mib, name.replace("-", "_"))
    qt58_jobs(mib)
    return mib


# Localised job texts: status (1-4), phase (11-13), reason (21-23), per
# device (1 printer, 2 scanner) and character set (3 ASCII, 106 UTF-8).
JOB_TEXTS = {
    1: "Waiting", 2: "Printing", 3: "Completed", 4: "Cancelled",
    11: "Spooling", 12: "Processing", 13: "Finished",
    21: "None", 22: "Cancelled at the panel", 23: "Paper jam",
}
JOB_TEXTS_UTF8 = {
    1: "En attente", 2: "Impression…", 3: "Terminé", 4: "Annulé",
    11: "Mise en file", 12: "Traitement", 13: "Fini",
    21: "Aucune", 22: "Annulé au panneau", 23: "Bourrage papier",
}


def qt58_jobs(mib):
    vendor_charsets(mib, [(1, 1, 3), (2, 2, 106)])  # the second row is current: UTF-8
    texts = {}
    for device, prefix in ((1, ""), (2, "Scan: ")):
        for value, text in JOB_TEXTS.items():
            texts[(device, value, 3)] = prefix + text
        for value, text in JOB_TEXTS_UTF8.items():
            texts[(device, value, 106)] = prefix + text
    localised_texts(mib, texts)
    jobs(mib, qt58_job_rows())


def qt58_job_rows():
    t8 = date_and_time(2026, 12, 12, 9, 41, 7)
    t11 = date_and_time(2026, 12, 12, 9, 42, 30, ("+", 1, 0))
    none = date_and_time(0, 0, 0, 0, 0, 0)
    return ([
        {"device": 1, "id": [0x4A, 0x31, 0x30, 0x30, 0x32, 0x41, 0x42, 0x43], "name": "Quarterly report.pdf",
         "state": 3, "type": 1, "value": 12, "status": 3, "phase": 13, "reason": 21,
         "counts": (12, 24), "times": (t8, t11, t11)},
        {"device": 1, "id": [0x4A, 0x80, 0xC3, 0xA9, 0xFF, 0x10, 0x7F, 0x01], "name": "Résumé – final.docx",
         "state": 2, "type": 1, "value": 3, "status": 2, "phase": 12, "reason": 21,
         "counts": (3, 1), "times": (t11, t8, none)},
        {"device": 1, "id": [0x53, 0x45, 0x43, 0x55, 0x52, 0x45, 0x30, 0x31], "name": "Payroll (secure print)",
         "state": 1, "type": 17, "value": 1, "status": 1, "phase": 11, "reason": 21,
         "counts": (0, 0), "times": (t8, none, none)},
        {"device": 1, "id": [0x4A, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x2A], "name": "Label sheet",
         "state": 4, "type": 1, "value": 40, "status": 4, "phase": 13, "reason": 22,
         "counts": (40, 0), "times": (t8, t8, t11)},
        {"device": 2, "id": [0x53, 0x43, 0x4E, 0x90, 0x91, 0x92, 0x93, 0x94], "name": "Scan to mail",
         "state": 3, "type": 17, "value": 5, "status": 3, "phase": 13, "reason": 21,
         "counts": (5, 5), "times": (t11, t11, t11)},
        {"device": 2, "id": [0x53, 0x43, 0x4E, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4], "name": "Scan to folder",
         "state": 5, "type": 17, "value": 2, "status": 4, "phase": 13, "reason": 23,
         "counts": (1, 2), "times": (t8, t11, t8)},
    ])


def qt58_numbered():
    """The supported model whose job table is indexed by device and job number
    while its identifier table keeps the identifier's octets in its index, as
    some units of the model answer; a four-octet identifier among them."""
    mib = qt58_mib("QT58-NUMBERED", "Building 2, 1st floor")
    for oid in [oid for oid in mib.rows if oid.startswith(f"{VENDOR}.8.59.") or oid.startswith(f"{VENDOR}.8.76.")]:
        del mib.rows[oid]
    mib.writable.clear()
    rows = qt58_job_rows()
    rows.append({**rows[0], "id": list(b"JB-7"), "name": "Short identifier", "state": 1, "times": (
        date_and_time(2026, 12, 13, 7, 0, 0), rows[0]["times"][1], rows[0]["times"][2])})
    jobs(mib, rows, numbered=True)
    mib.write("qt58-numbered")


def qt58_mixed_ids():
    """Job identifiers of one to eight octets on two devices, in both tables'
    indexes. The first job (one octet) has no identifier rows yet, and the
    identifier rows of an ended job (three octets) are still there: a job
    paired with the identifier table's rows by their order takes another
    job's identifier, reason and time."""
    mib = qt58_mib("QT58-MIXED-IDS", "Building 3, print room")
    for oid in [oid for oid in mib.rows if oid.startswith(f"{VENDOR}.8.59.") or oid.startswith(f"{VENDOR}.8.76.")]:
        del mib.rows[oid]
    mib.writable.clear()
    t = [date_and_time(2026, 12, 13, 8, minute, 0) for minute in range(8)]
    none = date_and_time(0, 0, 0, 0, 0, 0)
    common = {"state": 2, "type": 1, "value": 1, "status": 2, "phase": 12, "counts": (1, 1)}
    rows = [
        {**common, "device": 1, "id": list(b"Q"), "name": "Just queued", "reason": 21, "times": (none, t[0], none),
         "omit": ("10.1.1.7", "10.1.1.10")},
        {**common, "device": 1, "id": list(b"M2"), "name": "Two-octet job", "reason": 22, "times": (t[1], t[1], none)},
        {**common, "device": 1, "id": list(b"M-5"), "name": "Three-octet job", "reason": 23, "times": (t[2], t[2], none)},
        {**common, "device": 1, "id": list(b"MIX05"), "name": "Five-octet job", "reason": 21, "times": (t[3], t[3], none)},
        {**common, "device": 1, "id": list(b"MIXED007"), "name": "Eight-octet job", "reason": 22,
         "times": (t[4], t[4], none)},
        {**common, "device": 2, "id": [0x53, 0x00, 0x07, 0xFF], "name": "Scan with a zero octet", "reason": 23,
         "times": (t[5], t[5], none), "type": 17},
        {**common, "device": 2, "id": list(b"SCAN-6"), "name": "Six-octet scan", "reason": 21,
         "times": (t[6], t[6], none), "type": 17},
    ]
    jobs(mib, rows)
    ended = "1.3.69.78.68"  # "END": its job row is gone
    mib.put(f"{VENDOR}.8.59.10.1.1.7.{ended}", INTEGER, 23)
    mib.put(f"{VENDOR}.8.59.10.1.1.10.{ended}", HEX, t[7])
    mib.write("qt58-mixed-ids")


def qt58_unpaired():
    """qt58-numbered's jobs with an ended job's identifier rows still first in
    the identifier table: paired by their order, every job would take the
    identifier of the job before it."""
    mib = qt58_mib("QT58-UNPAIRED", "Building 2, basement")
    for oid in [oid for oid in mib.rows if oid.startswith(f"{VENDOR}.8.59.") or oid.startswith(f"{VENDOR}.8.76.")]:
        del mib.rows[oid]
    mib.writable.clear()
    jobs(mib, qt58_job_rows(), numbered=True)
    ended = "1.2.65.65"  # "AA": its job row is gone
    mib.put(f"{VENDOR}.8.59.10.1.1.7.{ended}", INTEGER, 21)
    mib.put(f"{VENDOR}.8.59.10.1.1.10.{ended}", HEX, date_and_time(2026, 12, 12, 8, 0, 0))
    mib.write("qt58-unpaired")


def qt58_edge():
    mib = Mib()
    long_name = ("EDGE-" + "N" * 300)[:300]
    system(mib, "Ventra QT58 production configuration", SUPPORTED, long_name,
           "L" * 255)
    storage(mib, [(2, "Main memory", 1024, 1571, 700)], 1535)
    rows = [(1, hr_type(3), "Printer Controller v3.0.12 - Processor, main board revision C.04", 2)]
    assert len(rows[0][2]) == 64
    rows += [(200 + i, hr_type(5), f"Engine module {i}", 2) for i in range(55)]
    devices(mib, rows)
    printer_status(mib, [(2, 4, "80")])
    trays = []
    for i in range(1, 25):
        trays.append({"type": 3, **A4_LEF, "capacity_unit": 8, "max": 3 if i == 2 else 500,
                      "level": 1 if i == 2 else 250, "media_name": "A4", "name": f"Inserter {i}",
                      "model": "IS-" + "M" * 70, "description": "D" * 300, "media_type": "T" * 300})
    input_trays(mib, trays)
    output_trays(mib, [{"type": 3, "max": 500, "remaining": 1, "name": "Center Tray", "model": "center tray",
                        "description": "Face-down centre tray", "offset_stacking": 2}])
    media_paths(mib, [5])
    supplies(mib, [(3, 3, "Black Toner (K)", 13, 100, 50)])
    localisation(mib, 3)
    netware_name(mib, "W" * 1000)
    edge_jobs(mib)
    mib.write("qt58-edge")


def edge_jobs(mib, count=240):
    """A long job table: `count` jobs on two devices sharing a few dozen texts."""
    vendor_charsets(mib, [(1, 1, 3)])
    texts = {}
    for device in (1, 2):
        for value, text in JOB_TEXTS.items():
            texts[(device, value, 3)] = f"{text} ({device})"
    localised_texts(mib, texts)
    t8 = date_and_time(2026, 12, 1, 8, 0, 0)
    rows = []
    for i in range(count):
        rows.append({"device": 1 + i % 2, "id": [0x45, 0x44, 0x47, 0x45, 1 + i // 200, 1 + i % 200,
                                                 0x80 + i % 100, 0xFF],
                     "name": f"Batch job {i:04d}", "state": 1 + i % 12, "type": 17 if i % 5 == 0 else 1,
                     "value": i, "status": 1 + i % 4, "phase": 11 + i % 3, "reason": 21 + i % 3,
                     "counts": (i, 2 * i), "times": (t8, t8, t8)})
    jobs(mib, rows)


def sparse_tables(mib, entry, rows, columns):
    """Rows of a table with sparse indexes: rows maps an index to {column: (tag, value)};
    only the columns listed are served."""
    for index, row in rows.items():
        for column, (tag, value) in row.items():
            if column in columns:
                mib.put(f"{entry}.{column}.{index}", tag, value)


def qt58_sparse():
    """Shaped after public recordings of real printers of many makers."""
    mib = Mib()
    mib.put("1.3.6.1.2.1.1.1.0", OCTETS, "Ventra QT58 colour MFP (field unit)")
    mib.put("1.3.6.1.2.1.1.2.0", OID, SUPPORTED + ".1")
    mib.put("1.3.6.1.2.1.1.3.0", TICKS, 123456)
    mib.put("1.3.6.1.2.1.1.6.0", HEX, hex_text("本社 3階 コピー室"))  # no sysName, no hrMemorySize
    storage_rows = {i: {2: (OID, "1.3.6.1.2.1.25.2.1.2"), 3: (OCTETS, f"Memory pool {i}"), 4: (INTEGER, 1024),
                        5: (INTEGER, 4096 * i)} for i in list(range(1, 12)) + [15, 16, 17, 18]}
    storage_rows[15][2] = (OID, "1.3.6.1.2.1.25.2.1.4")
    storage_rows[15][3] = (OCTETS, "Internal hard disk")
    storage_rows[16][5] = (GAUGE, 65536)  # a size given as Gauge32
    sparse_tables(mib, "1.3.6.1.2.1.25.2.3.1", storage_rows, (1, 2, 3, 4, 5))
    for i in storage_rows:
        mib.put(f"1.3.6.1.2.1.25.2.3.1.1.{i}", INTEGER, i)
    device_rows = {1: CONTROLLER, 3: "Ventra QT58 print engine", 4: "Ethernet", 5: "USB", 6: "Fixed disk",
                   7: "Scanner glass", 8: "Document feeder", 9: "Finisher", 21: "Panel", 25: "Wi-Fi module"}
    for index, descr in device_rows.items():  # no hrDeviceStatus
        mib.put(f"1.3.6.1.2.1.25.3.2.1.1.{index}", INTEGER, index)
        mib.put(f"1.3.6.1.2.1.25.3.2.1.2.{index}", OID, hr_type(5 if index == 3 else 3 if index == 1 else 1))
        mib.put(f"1.3.6.1.2.1.25.3.2.1.3.{index}", OCTETS, descr)
    mib.put("1.3.6.1.2.1.25.3.5.1.2.1", HEX, "0100")  # error state without hrPrinterStatus
    trays = {
        1: {2: (INTEGER, 4), 3: (INTEGER, 4), 6: (INTEGER, 297000), 7: (INTEGER, 210000), 8: (INTEGER, 8),
            9: (INTEGER, 100), 10: (INTEGER, 60), 13: (OCTETS, "Bypass")},
        2: {2: (INTEGER, 3), 3: (INTEGER, 4), 6: (INTEGER, 210000), 7: (INTEGER, 297000), 8: (INTEGER, 8),
            9: (GAUGE, 550), 10: (INTEGER, -3), 13: (HEX, hex_text("トレイ 1"))},
        3: {2: (INTEGER, 3), 3: (INTEGER, 4), 6: (INTEGER, 210000), 7: (INTEGER, 297000), 8: (INTEGER, 8),
            9: (INTEGER, 550), 10: (OCTETS, "half"), 13: (OCTETS, "Tray 2")},
        5: {2: (INTEGER, 3), 3: (INTEGER, 4), 8: (INTEGER, 8), 9: (INTEGER, 2000), 10: (INTEGER, 0),
            13: (HEX, hex_text("Tray 4\nLarge capacity"))},
    }
    sparse_tables(mib, "1.3.6.1.2.1.43.8.2.1", {f"1.{i}": row for i, row in trays.items()}, (2, 3, 6, 7, 8, 9, 10, 13))
    long_text = "Toner Cartridge Black High Yield TK-5240K 0123456789 — ブラック 高容量"
    assert len(long_text.encode()) <= 84
    supply_rows = {
        2: (21, long_text, 7000, 4200), 3: (3, "Cyan Toner", 6000, -3), 4: (3, "Magenta Toner", 6000, -2),
        5: (3, "Yellow Toner", 6000, 300), 6: (9, "Drum Unit\nSN 0A1B", 100000, 54000),
        7: (4, "Waste Toner Box", -2, -3), 8: (15, "Fuser", 200000, 150000), 9: (20, "Transfer Belt", -2, -2),
        30: (1, "Staples", -2, -3), 31: (10, "Paper feed roller", -2, -2),
    }
    for index, (kind, descr, maximum, level) in supply_rows.items():
        base = "1.3.6.1.2.1.43.11.1.1"
        mib.put(f"{base}.5.1.{index}", INTEGER, kind)
        mib.put(f"{base}.6.1.{index}", HEX if not descr.isascii() or "\n" in descr else OCTETS,
                hex_text(descr) if not descr.isascii() or "\n" in descr else descr)
        mib.put(f"{base}.8.1.{index}", INTEGER, maximum)
        mib.put(f"{base}.9.1.{index}", INTEGER, level)
    localisation(mib, 106)
    vendor_charsets(mib, [(1, 1, 3)])
    localised_texts(mib, {(1, value, 3): text for value, text in JOB_TEXTS.items()})
    t8 = date_and_time(2026, 12, 12, 9, 41, 7)
    common = {"device": 1, "state": 3, "value": 1, "status": 3, "phase": 13, "reason": 21, "counts": (1, 1),
              "times": (t8, t8, t8)}
    jobs(mib, [
        {**common, "id": list(b"SPARSE01"), "name": "First job", "type": 1},
        {**common, "id": list(b"JB-7"), "name": "Short identifier", "type": 1},
        {**common, "id": list(b"SPARSE02"), "name": "Type as text", "type": 1,
         "odd": {"6.1.1.9": (OCTETS, "print")}},
        {**common, "id": list(b"SPARSE03"), "name": "Value as Gauge32", "type": 1,
         "odd": {"6.1.1.10": (GAUGE, 77)}},
        {**common, "id": list(b"SPARSE04"), "name": "No reason column", "type": 17, "omit": ("10.1.1.7",)},
        {**common, "id": list(b"SPARSE05LONG"), "name": "Long identifier", "type": 1},
        {**common, "id": list(b"SPARSE06"), "name": "Last job", "type": 1},
    ])
    mib.write("qt58-sparse")


def qt58_short():
    """The MIB ends at prtMarkerSuppliesLevel: the supply walk asks for columns
    past the last object, and the input table holds only its later columns."""
    mib = Mib()
    system(mib, "Ventra QT58 colour MFP (short MIB)", SUPPORTED + ".2", "QT58-SHORT", "Basement")
    for index in (1, 2, 3):  # no hrStorageType
        mib.put(f"1.3.6.1.2.1.25.2.3.1.1.{index}", INTEGER, index)
        mib.put(f"1.3.6.1.2.1.25.2.3.1.3.{index}", OCTETS, f"Area {index}")
        mib.put(f"1.3.6.1.2.1.25.2.3.1.4.{index}", INTEGER, 1024)
        mib.put(f"1.3.6.1.2.1.25.2.3.1.5.{index}", INTEGER, 1000 * index)
    devices(mib, [(1, hr_type(3), CONTROLLER, 2)])
    for index in (1, 2):  # no prtInputType: the tray table reads as empty
        mib.put(f"1.3.6.1.2.1.43.8.2.1.9.1.{index}", INTEGER, 250)
        mib.put(f"1.3.6.1.2.1.43.8.2.1.10.1.{index}", INTEGER, 100)
        mib.put(f"1.3.6.1.2.1.43.8.2.1.13.1.{index}", OCTETS, f"Tray {index}")
    for index, (kind, maximum, level) in enumerate([(3, 100, 80), (3, 100, 20), (9, 100, 70)], 1):
        mib.put(f"1.3.6.1.2.1.43.11.1.1.5.1.{index}", INTEGER, kind)
        mib.put(f"1.3.6.1.2.1.43.11.1.1.8.1.{index}", INTEGER, maximum)
        mib.put(f"1.3.6.1.2.1.43.11.1.1.9.1.{index}", INTEGER, level)
    mib.write("qt58-short")


def qt58_busy():
    mib = qt58_mib("QT58-BUSY", "Print room")
    for oid in [oid for oid in mib.rows if oid.startswith(f"{VENDOR}.8.59.") or oid.startswith(f"{VENDOR}.8.76.")]:
        del mib.rows[oid]
    mib.writable.clear()
    edge_jobs(mib, count=2000)
    mib.write("qt58-busy")


def qt58_refusing():
    """A printer that answers but refuses one table, as a firmware fault does."""
    mib = qt58_mib("QT58-REFUSING", "Print room annex")
    mib.put("1.3.6.1.2.1.43.18.1.1.2.1.1", f"{INTEGER}:error", "op=any,status=resourceUnavailable")
    mib.write("qt58-refusing")


def hostile():
    """The supported model with texts that try to be markup or terminal
    control: every host must show them as text."""
    mib = qt58_mib("<script>alert('sysName')</script>", "Lobby\x1b[31m RED \x1b[0m")
    mib.put("1.3.6.1.2.1.1.5.0", HEX, hex_text("<script>alert('sysName')</script>"))
    mib.put("1.3.6.1.2.1.1.6.0", HEX, hex_text("Lobby \x1b[31mRED\x1b[0m \x07bell"))
    mib.put("1.3.6.1.2.1.43.18.1.1.8.1.1", HEX, hex_text('<img src=x onerror="alert(1)"> toner & "low"'))
    mib.put("1.3.6.1.2.1.43.11.1.1.6.1.1", HEX, hex_text("Black </td></tr><b>bold</b>"))
    # Obeyed, U+202E shows the rest reversed: "Cyan Toner (C)".
    mib.put("1.3.6.1.2.1.43.11.1.1.6.1.2", HEX, hex_text("Cyan \u202e)C( renoT\u202c"))
    for oid, (tag, value) in list(mib.rows.items()):
        if oid.startswith(f"{VENDOR}.8.59.6.1.1.3."):
            mib.put(oid, HEX, hex_text("<script>document.title='pwned'</script>\r\n\x1b]0;title\x07"))
            break
    # Trays named alike, as some printers do: each still needs a series.
    mib.put("1.3.6.1.2.1.43.8.2.1.13.1.3", OCTETS, "Tray 1 (2)")
    mib.put("1.3.6.1.2.1.43.8.2.1.13.1.4", OCTETS, "Tray 1")
    mib.write("hostile")


# Localised job texts of a Japanese unit, in Shift_JIS.
JOB_TEXTS_JA = {
    1: "待機中", 2: "印刷中", 3: "完了", 4: "キャンセル",
    11: "スプール中", 12: "処理中", 13: "終了",
    21: "なし", 22: "パネルでキャンセル", 23: "紙詰まり",
}


def qt58_shift_jis():
    """The supported model as a Japanese unit answers: both localisations in
    Shift_JIS (MIBenum 17) and its texts in it, Windows' form of the set (a
    backslash at 0x5C); one alert text holds an octet the set does not have."""
    mib = qt58_mib("QT58-SJIS", "")
    sjis = lambda text: text.encode("cp932").hex()
    mib.put("1.3.6.1.2.1.1.5.0", HEX, sjis("QT58-経理部"))
    mib.put("1.3.6.1.2.1.1.6.0", HEX, sjis("本社 5階 経理部"))
    for index, name in enumerate(["手差しトレイ", "トレイ 1", "トレイ 2", "トレイ 3", "大容量フィーダー"], 1):
        mib.put(f"1.3.6.1.2.1.43.8.2.1.13.1.{index}", HEX, sjis(name))
    mib.put("1.3.6.1.2.1.43.8.2.1.18.1.2", HEX, sjis("給紙カセット 1 \\ 普通紙"))
    for index, name in enumerate(["ブラック トナー (K)", "シアン トナー (C)", "マゼンタ トナー (M)",
                                  "イエロー トナー (Y)", "廃トナーボックス", "ドラムユニット"], 1):
        mib.put(f"1.3.6.1.2.1.43.11.1.1.6.1.{index}", HEX, sjis(name))
    mib.put("1.3.6.1.2.1.43.18.1.1.8.1.1", HEX, sjis("イエロー トナー残量少"))
    mib.put("1.3.6.1.2.1.43.18.1.1.8.1.2", HEX, sjis("トレイ 3: 用紙切れ") + "ff")
    localisation(mib, 17)
    for oid in [oid for oid in mib.rows if oid.startswith(f"{VENDOR}.8.51.")]:
        del mib.rows[oid]
    vendor_charsets(mib, [(1, 1, 17)])
    localised_texts(mib, {(device, value, 17): text for device in (1, 2) for value, text in JOB_TEXTS_JA.items()},
                    "cp932")
    names = iter(["見積書.pdf", "議事録.docx", "給与明細 (親展)", "ラベル", "スキャン→メール", "スキャン→フォルダー"])
    for oid in sorted((oid for oid in mib.rows if oid.startswith(f"{VENDOR}.8.59.6.1.1.3.")), key=arcs):
        mib.put(oid, HEX, sjis(next(names)))
    mib.write("qt58-sjis")


def utf16(text, order="be", mark=False):
    """UTF-16 as hex, big- or little-endian, with or without a byte order mark."""
    octets = text.encode("utf-16-be" if order == "be" else "utf-16-le")
    if mark:
        octets = (b"\xfe\xff" if order == "be" else b"\xff\xfe") + octets
    return octets.hex()


def utf16_laser():
    """Another maker's laser printer whose texts are in UTF-16 (MIBenum 1015),
    as its console localisation declares: big-endian without a byte order
    mark, or either order with one. One alert text holds a lone surrogate,
    another ends in an octet short of a character."""
    mib = Mib()
    system(mib, "Corvid LX-300J laser printer", "1.3.6.1.4.1.32473.2.9.3", "LX300-受付", "本館 1階 受付")
    storage(mib, [(2, "メモリー", 1024, 131072, 50000)], 131072)
    devices(mib, [(1, hr_type(5), "Corvid LX-300J", 2)])
    printer_status(mib, [(1, 3, "0000")])
    input_trays(mib, [
        {"type": 4, **A4_LEF, "capacity_unit": 8, "max": 250, "level": 200, "media_name": "A4",
         "name": "トレイ 1", "model": "LX-T250", "description": "給紙カセット", "media_type": "普通紙"},
        {"type": 5, **A4_LEF, "capacity_unit": 8, "max": 50, "level": 0, "media_name": "A4",
         "name": "手差しトレイ", "model": "LX-MP", "description": "手差し", "media_type": "普通紙"},
    ])
    output_trays(mib, [{"type": 3, "max": 150, "remaining": 100, "name": "排紙トレイ", "model": "LX-OUT",
                        "description": "フェイスダウン", "offset_stacking": 2}])
    supplies(mib, [(3, 21, "ブラック トナー LX-21K", 13, 6000, 900), (3, 9, "ドラム", 7, 30000, 27000),
                   (4, 4, "廃トナーボックス", 13, -2, -3)])
    alerts(mib, [(1, 4, 11, 1, 0, 1101, "トナー残量少"), (2, 3, 8, 2, 0, 808, "用紙切れ"),
                 (3, 3, 8, 1, 0, 808, "紙詰まり")])
    mib.put("1.3.6.1.2.1.43.5.1.1.17.1", OCTETS, "LX3J-000042")  # prtGeneralSerialNumber
    for oid, (tag, value) in list(mib.rows.items()):
        if tag == OCTETS:
            mib.put(oid, HEX, utf16(value))
    mib.put("1.3.6.1.2.1.1.5.0", HEX, utf16("LX300-受付", "le", mark=True))
    mib.put("1.3.6.1.2.1.43.8.2.1.13.1.2", HEX, utf16("手差しトレイ", "le", mark=True))
    mib.put("1.3.6.1.2.1.43.11.1.1.6.1.1", HEX, utf16("ブラック トナー LX-21K", mark=True))
    mib.put("1.3.6.1.2.1.43.18.1.1.8.1.2", HEX, utf16("用紙") + "d800" + utf16("切れ"))
    mib.put("1.3.6.1.2.1.43.18.1.1.8.1.3", HEX, utf16("紙詰まり") + "41")
    localisation(mib, 1015)
    mib.write("utf16-laser")


def qt58_utf16():
    """The supported model with its console localisation in UTF-16 (MIBenum
    1015, big-endian): the octets of its name and location begin with zero."""
    mib = qt58_mib("QT58-UTF16", "")
    mib.put("1.3.6.1.2.1.1.5.0", HEX, utf16("QT58-受付"))
    mib.put("1.3.6.1.2.1.1.6.0", HEX, utf16("本館 1階 受付"))
    localisation(mib, 1015)
    mib.write("qt58-utf16")


def other_vendor():
    """Another maker's laser printer with the standard tables: its toner as
    cartridges (type 21), a drum and a fuser, trays, an output bin, an alert."""
    mib = Mib()
    system(mib, "Corvid LX-200 laser printer", "1.3.6.1.4.1.32473.2.9.1", "LX200-LOBBY", "Lobby")
    storage(mib, [(2, "RAM", 1024, 131072, 50000), (4, "Disk", 4096, 2000000, 100000)], 131072)
    devices(mib, [(1, hr_type(5), "Corvid LX-200", 2)])
    printer_status(mib, [(1, 3, "0000")])
    input_trays(mib, [
        {"type": 4, **A4_LEF, "capacity_unit": 8, "max": 250, "level": 200, "media_name": "A4", "name": "Tray 1",
         "model": "LX-T250", "description": "Main tray", "media_type": "stationery"},
        {"type": 5, **A4_LEF, "capacity_unit": 8, "max": 50, "level": 0, "media_name": "A4", "name": "MP Tray",
         "model": "LX-MP", "description": "Manual feed", "media_type": "stationery"},
    ])
    output_trays(mib, [{"type": 3, "max": 150, "remaining": 100, "name": "Top bin", "model": "LX-OUT",
                        "description": "Face-down bin", "offset_stacking": 2}])
    supplies(mib, [(3, 21, "Black Toner Cartridge LX-21K", 13, 6000, 900),
                   (3, 9, "Imaging Drum", 7, 30000, 27000),
                   (3, 15, "Fuser Unit", 7, 100000, -3)])
    alerts(mib, [(1, 4, 11, 1, 0, 1101, "Toner low")])
    mib.write("other-vendor")


def inkjet():
    """Another maker's ink printer shaped as real ones answer: ink, no toner;
    an input table with only its capacity, level and name columns; no
    hrPrinterStatus, the error state in two octets; no sysName."""
    mib = Mib()
    mib.put("1.3.6.1.2.1.1.1.0", OCTETS, "Halden IJ-7 colour inkjet")
    mib.put("1.3.6.1.2.1.1.2.0", OID, "1.3.6.1.4.1.32473.3.7.2")
    mib.put("1.3.6.1.2.1.1.3.0", TICKS, 4500)
    mib.put("1.3.6.1.2.1.1.6.0", OCTETS, "Design studio")
    for index, (kind, descr, unit, size) in {1: (2, "RAM", 1024, 65536), 3: (9, "Flash", 1024, 8192)}.items():
        mib.put(f"1.3.6.1.2.1.25.2.3.1.1.{index}", INTEGER, index)
        mib.put(f"1.3.6.1.2.1.25.2.3.1.2.{index}", OID, f"1.3.6.1.2.1.25.2.1.{kind}")
        mib.put(f"1.3.6.1.2.1.25.2.3.1.3.{index}", OCTETS, descr)
        mib.put(f"1.3.6.1.2.1.25.2.3.1.4.{index}", INTEGER, unit)
        mib.put(f"1.3.6.1.2.1.25.2.3.1.5.{index}", INTEGER, size)
    mib.put("1.3.6.1.2.1.25.3.2.1.1.1", INTEGER, 1)
    mib.put("1.3.6.1.2.1.25.3.2.1.2.1", OID, hr_type(5))
    mib.put("1.3.6.1.2.1.25.3.2.1.3.1", OCTETS, "Halden IJ-7")
    mib.put("1.3.6.1.2.1.25.3.5.1.2.1", HEX, "4000")  # no paper
    for index, (maximum, level, name) in {1: (150, 0, "Rear tray"), 3: (20, -3, "Photo tray")}.items():
        mib.put(f"1.3.6.1.2.1.43.8.2.1.9.1.{index}", INTEGER, maximum)
        mib.put(f"1.3.6.1.2.1.43.8.2.1.10.1.{index}", INTEGER, level)
        mib.put(f"1.3.6.1.2.1.43.8.2.1.13.1.{index}", OCTETS, name)
    for index, (kind, descr, maximum, level) in {1: (5, "Black ink", 100, 45), 2: (5, "Cyan ink", 100, 12),
                                                  3: (5, "Magenta ink", 100, -3), 4: (5, "Yellow ink", 100, 70),
                                                  30: (8, "Ink waste box", -2, -2)}.items():
        mib.put(f"1.3.6.1.2.1.43.11.1.1.5.1.{index}", INTEGER, kind)
        mib.put(f"1.3.6.1.2.1.43.11.1.1.6.1.{index}", OCTETS, descr)
        mib.put(f"1.3.6.1.2.1.43.11.1.1.8.1.{index}", INTEGER, maximum)
        mib.put(f"1.3.6.1.2.1.43.11.1.1.9.1.{index}", INTEGER, level)
    mib.write("inkjet")


def colour_laser():
    """Another maker's colour laser printer with everything a fleet's keepers
    read: identity (serial number, firmware in the ENTITY-MIB), page counters,
    colours from the colorant table (whose order is not the supplies'), a
    waste toner box that fills, the readings of unusual capacities and levels,
    and alerts with their training levels."""
    mib = Mib()
    system(mib, "Corvid CX-410 colour laser", "1.3.6.1.4.1.32473.2.9.4", "CX410-FINANCE", "Finance, 4th floor",
           uptime=30000)
    mib.put("1.3.6.1.2.1.1.4.0", OCTETS, "Finance office")
    serial_number(mib, "CX4-7781-0042")
    entities(mib, [("Corvid CX-410 chassis", ""), ("Main controller", "CX410.2.7.1")])
    devices(mib, [(1, hr_type(5), "Corvid CX-410", 2), (2, hr_type(4), "Network interface", 2)])
    printer_status(mib, [(1, 3, "0000")])
    markers(mib, [(7, 123456, 789), (8, 40321, None)])
    colorants(mib, {1: "cyan", 2: "magenta", 3: "yellow", 4: "black"})
    supplies(mib, [
        (3, 21, "Black Cartridge CX-4K", 13, 8000, 2400, 4),
        (3, 21, "Cyan Cartridge CX-4C", 13, 6000, 600, 1),
        (3, 21, "Magenta Cartridge CX-4M", 13, 6000, -3, 2),
        (3, 21, "Yellow Cartridge CX-4Y", 13, 6000, 0, 3),
        (4, 4, "Waste Toner Box", 13, 100, 20, 0),   # the space left: 80% full
        (3, 9, "Imaging Unit", 7, 50000, 75000, 0),  # a level above its capacity
        (3, 15, "Fuser", 7, 0, 0, 0),                # capacity 0
        (3, 20, "Transfer Belt", 7, -2, 12000, 0),   # capacity unknown
        (3, 32, "Staples", 7, -1, -1, 0),            # no restriction
        (3, 1, "Feed Roller", 7, 300000, -2, 0),     # level unknown
    ])
    input_trays(mib, [
        {"type": 4, **A4_LEF, "capacity_unit": 8, "max": 250, "level": 120, "media_name": "A4", "name": "Tray 1",
         "model": "CX-T250", "description": "Main tray", "media_type": "stationery"},
    ])
    alerts(mib, [(1, 3, 11, 4, 0, 1101, "Yellow cartridge empty. Replace it.", 3),
                 (2, 4, 11, 5, 0, 1107, "Waste toner box nearly full", 4),
                 (3, 4, 6, 1, 0, 3, "Front cover open", 3),
                 (5, 1, 5, -1, 0, 503, "Powered up", 6)])
    localisation(mib, 106)
    mib.write("colour-laser")


def near_miss():
    mib = Mib()
    system(mib, "Ventra QT580 (not the QT58)", SUPPORTED + "7.1", "QT580-LAB", "Test lab")
    storage(mib, [(2, "Main memory", 1024, 262144, 1000)], 262144)
    devices(mib, [(1, hr_type(3), "Printer Controller v1.2.3 - Processor", 2)])
    mib.write("near-miss")


if __name__ == "__main__":
    qt58()
    qt58_late()
    qt58_edge()
    other_vendor()
    near_miss()
    hostile()
    qt58_sparse()
    qt58_short()
    qt58_busy()
    qt58_refusing()
    inkjet()
    qt58_numbered()
    colour_laser()
    qt58_shift_jis()
    utf16_laser()
    qt58_utf16()
    qt58_mixed_ids()
    qt58_unpaired()
