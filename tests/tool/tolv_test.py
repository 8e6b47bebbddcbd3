#!/usr/bin/env python3
"""tolv against the simulated printers of sim/printers.sh: every command's
text and --json output against what the data holds, and the failures a
user meets (another vendor's printer, silence, bad input).

    tests/tool/tolv_test.py TOLV
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOLV = None
QT58, OTHER_VENDOR, EDGE, HOSTILE, SILENT = "127.0.0.2", "127.0.0.3", "127.0.0.5", "127.0.0.6", "127.0.0.99"
SPARSE, INKJET, NUMBERED, COLOUR_LASER = "127.0.0.7", "127.0.0.10", "127.0.0.20", "127.0.0.21"
SHIFT_JIS, UTF16, QT58_UTF16 = "127.0.0.40", "127.0.0.41", "127.0.0.46"
MIXED_IDS, UNPAIRED = "127.0.0.56", "127.0.0.57"
REPLAY = "127.0.0.42"  # an agent of this test's own, serving recordings
AGENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sim", "agent.sh")
V3 = ["-v", "3", "-u", "operator", "-l", "authPriv", "-a", "SHA", "-A", "operator-auth-key", "-x", "AES",
      "-X", "operator-priv-key"]


def tolv(*args, check=True):
    done = subprocess.run([TOLV, *args], capture_output=True, timeout=60)
    if check and done.returncode != 0:
        raise AssertionError(f"tolv {' '.join(args)} failed: {done.stderr.decode(errors='replace')}")
    return done


def tolv_json(*args):
    return json.loads(tolv(*args, "--json").stdout)


def net_snmp(*args):
    return subprocess.run(["snmpget", "-v1", "-c", "public", "-On", *args], capture_output=True, timeout=30,
                          check=True).stdout.decode()


class Commands(unittest.TestCase):
    def test_find_keeps_the_model(self):
        self.assertEqual(tolv_json("find", "--dest", QT58)["devices"],
                         [{"address": QT58, "model": "Ventra QT58",
                           "sysObjectID": "1.3.6.1.4.1.32473.1.1.2.1.3.7.86.84.45.81.84.53.56.1"}])
        self.assertEqual(tolv_json("find", "--dest", OTHER_VENDOR)["devices"], [])
        self.assertIn("No supported printer answered", tolv("find", "--dest", OTHER_VENDOR).stdout.decode())
        self.assertEqual(tolv_json("find", "--dest", QT58, "--filter", "1.3.6.1.4.1.46712")["devices"], [])

    def test_options(self):
        report = tolv_json("options", QT58)
        options = report["options"]
        self.assertEqual(options["SysName"], "QT58-3F-EAST")
        self.assertEqual(options["MemorySizeInMByte"], 512)
        self.assertTrue(options["DuplexModule"] and options["Scanner"] and options["InTrayMSI"])
        self.assertEqual([t["InputTrayName"] for t in report["inputTrays"]],
                         ["Bypass Tray", "Tray 1", "Tray 2", "Tray 3", "Large Capacity Feeder"])
        self.assertEqual([t["InputTrayMediaSize"] for t in report["inputTrays"]], [25, 25, 1, 10000, 25])
        text = tolv("options", QT58).stdout.decode()
        self.assertIn("PrinterRomVersion   Printer Controller v2.14.3 - Processor", text)
        self.assertIn("Large Capacity Feeder", text)

    def test_status(self):
        report = tolv_json("status", QT58)
        self.assertEqual(report["state"], {"status": 3, "statusText": "idle",
                                           "errors": ["low toner", "input tray empty"]})
        self.assertEqual([(t["description"], t["percent"], t["levelText"]) for t in report["toners"]],
                         [("Black Toner (K)", 62, ""), ("Cyan Toner (C)", None, "some remaining"),
                          ("Magenta Toner (M)", None, "unknown"), ("Yellow Toner (Y)", 8, "")])
        self.assertEqual([a["description"] for a in report["alerts"]], ["Yellow toner is low", "Tray 3: paper empty"])
        self.assertEqual(len(report["storage"]), 4)
        self.assertEqual([d["typeText"] for d in report["devices"]][4:7], ["scanner", "copier", "fax"])
        text = tolv("status", QT58).stdout.decode()
        self.assertIn("Printer 127.0.0.2: idle - low toner, input tray empty", text)
        self.assertIn("Black Toner (K)    toner        black    [############--------]  62%       ok", text)
        self.assertIn("Waste Toner Box    waste toner           [#############-------]  65% full  ok", text)
        self.assertIn("Tray 1                 A4 stationery      [##########----------]  50%", text)

    def test_a_printer_that_leaves_things_out_shows_its_rows(self):
        status = tolv_json("status", SPARSE)
        self.assertEqual([t["description"] for t in status["toners"]], ["Cyan Toner", "Magenta Toner", "Yellow Toner"])
        self.assertEqual([t["name"] for t in status["inputTrays"]], ["Bypass", "トレイ 1", "Tray 2", "Tray 4\nLarge capacity"])
        self.assertEqual((len(status["storage"]), len(status["devices"])), (15, 10))
        text = tolv("status", SPARSE).stdout.decode()
        self.assertIn("  トレイ 1                         some remaining", text)  # wide characters take two columns
        self.assertIn("Tray 4\\x0ALarge capacity", text)
        options = tolv_json("options", SPARSE)
        self.assertEqual((options["options"]["SysName"], options["options"]["HardDisk"]), ("", True))
        self.assertEqual(len(options["inputTrays"]), 4)
        self.assertTrue(tolv("options", SPARSE).stdout.decode().startswith("Printer at 127.0.0.7"))
        jobs = [j["jobId"] for j in tolv_json("jobs", SPARSE)["jobs"]]
        self.assertEqual(jobs, ["JB-7", "SPARSE01", "SPARSE02", "SPARSE03", "SPARSE04", "SPARSE06", "SPARSE05"])
        self.assertTrue(tolv_json("cancel", SPARSE, "JB-7", "--write-community", "private")["cancelled"])

    def test_any_model(self):
        found = tolv_json("find", "--dest", OTHER_VENDOR, "--any-model")["devices"]
        self.assertEqual([(d["address"], d["model"]) for d in found], [(OTHER_VENDOR, "Corvid LX-200 laser printer")])
        self.assertIn("Halden IJ-7 colour inkjet", tolv("find", "--dest", INKJET, "--any-model").stdout.decode())
        laser = tolv_json("status", OTHER_VENDOR, "--any-model")
        self.assertEqual([(s["description"], s["typeText"], s["percent"]) for s in laser["supplies"]],
                         [("Black Toner Cartridge LX-21K", "toner cartridge", 15), ("Imaging Drum", "drum", 90),
                          ("Fuser Unit", "fuser", None)])
        self.assertEqual(laser["state"]["statusText"], "idle")
        ink = tolv_json("status", INKJET, "--any-model")
        self.assertEqual([s["description"] for s in ink["supplies"]],
                         ["Black ink", "Cyan ink", "Magenta ink", "Yellow ink", "Ink waste box"])
        self.assertEqual([t["name"] for t in ink["inputTrays"]], ["Rear tray", "Photo tray"])
        self.assertEqual(ink["state"]["errors"], ["no paper"])
        text = tolv("status", INKJET, "--any-model").stdout.decode()
        self.assertIn("Supplies (5)", text)
        self.assertIn("Magenta ink    ink                some remaining               some remaining", text)
        # Options and jobs stay the supported model's, said in one line.
        for command in ("options", "jobs"):
            refused = tolv(command, OTHER_VENDOR, check=False)
            self.assertNotEqual(refused.returncode, 0)
            message = refused.stderr.decode()
            self.assertEqual(message.count("\n"), 1, message)
            self.assertIn("options and jobs are read from that model only", message)

    def test_what_keepers_of_printers_read(self):
        report = tolv_json("status", COLOUR_LASER, "--any-model")
        self.assertEqual(report["identity"], {
            "name": "CX410-FINANCE", "description": "Corvid CX-410 colour laser", "location": "Finance, 4th floor",
            "contact": "Finance office", "model": "Corvid CX-410", "serialNumber": "CX4-7781-0042",
            "firmware": "CX410.2.7.1", "sysObjectID": "1.3.6.1.4.1.32473.2.9.4", "upTimeSeconds": 300})
        self.assertEqual([(m["marker"], m["lifeCount"], m["powerOnCount"], m["unitText"]) for m in report["markers"]],
                         [(1, 123456, 789, "impressions"), (2, 40321, None, "sheets")])
        # Every reading of a level, a receptacle read as how full it is, and
        # the colours from the colorant table.
        self.assertEqual([(s["description"], s["colour"], s["state"], s["percent"], s["fullPercent"])
                          for s in report["supplies"]], [
            ("Black Cartridge CX-4K", "black", "ok", 30, None),
            ("Cyan Cartridge CX-4C", "cyan", "low", 10, None),
            ("Magenta Cartridge CX-4M", "magenta", "some remaining", None, None),
            ("Yellow Cartridge CX-4Y", "yellow", "empty", 0, None),
            ("Waste Toner Box", "", "ok", None, 80),
            ("Imaging Unit", "", "ok", 100, None),           # 150% reads as full
            ("Fuser", "", "unknown", None, None),            # capacity 0
            ("Transfer Belt", "", "unknown", None, None),    # capacity -2
            ("Staples", "", "not applicable", None, None),   # -1: no limit
            ("Feed Roller", "", "unknown", None, None)])     # level -2
        # The threshold of "low" is the user's.
        states = [s["state"] for s in tolv_json("status", COLOUR_LASER, "--any-model", "--low", "35")["supplies"]]
        self.assertEqual(states[:5], ["low", "low", "some remaining", "empty", "almost full"])
        self.assertEqual([(a["severityText"], a["codeText"], a["groupText"], a["groupIndex"], a["trainingText"])
                          for a in report["alerts"]], [
            ("critical", "toner empty", "marker supplies", 4, "untrained"),
            ("warning", "waste toner receptacle almost full", "marker supplies", 5, "trained"),
            ("warning", "cover open", "cover", 1, "untrained"),
            ("other", "power up", "general printer", -1, "management")])
        text = tolv("status", COLOUR_LASER, "--any-model").stdout.decode()
        for line in ("  serial number  CX4-7781-0042", "  firmware       CX410.2.7.1", "  1       123456  789  ",
                     "critical  toner empty                         marker supplies 4  untrained   Yellow cartridge"):
            self.assertIn(line, text)
        # The supported model: its identity and counters as well.
        qt58 = tolv_json("status", QT58)
        self.assertEqual((qt58["identity"]["serialNumber"], qt58["markers"][0]["lifeCount"]), ("QT58-00786", 254310))

    def test_jobs_by_kind(self):
        for kind, names in (("all", 6), ("normal", 3), ("special", 3)):
            jobs = tolv_json("jobs", QT58, "--kind", kind)["jobs"]
            self.assertEqual(len(jobs), names, kind)
            if kind == "special":
                self.assertTrue(all(j["type"] == 17 for j in jobs))
        jobs = {j["name"]: j for j in tolv_json("jobs", QT58)["jobs"]}
        resume = jobs["Résumé – final.docx"]
        self.assertEqual(resume["jobId"], "%4a80c3a9ff107f01")
        self.assertEqual(resume["texts"], ["Impression…", "Traitement", "Aucune"])
        self.assertEqual(resume["times"], ["2026-12-12 09:42:30", "2026-12-12 09:41:07", ""])
        self.assertEqual(jobs["Label sheet"]["jobId"], "%4a0000070000002a")
        self.assertEqual(jobs["Payroll (secure print)"]["jobId"], "SECURE01")

    def test_jobs_of_a_job_table_indexed_by_number(self):
        # The job table indexed by device and number, the identifiers in
        # another table's index: the same jobs as on the printer that
        # indexes both alike, and a listed identifier cancels its job.
        alike = {j["jobId"]: j for j in tolv_json("jobs", QT58)["jobs"]}
        numbered = {j["jobId"]: j for j in tolv_json("jobs", NUMBERED)["jobs"]}
        self.assertEqual(set(numbered), set(alike) | {"JB-7"})
        for job_id, job in alike.items():
            self.assertEqual(numbered[job_id], job, job_id)
        self.assertEqual(numbered["JB-7"]["times"][0], "2026-12-13 07:00:00")
        self.assertTrue(tolv_json("cancel", NUMBERED, "JB-7")["cancelled"])
        after = subprocess.run(["snmpget", "-v1", "-c", "private", "-Oqv", NUMBERED,
                                "1.3.6.1.4.1.46712.8.76.3.2.1.1.101.4.74.66.45.55"],
                               capture_output=True, check=True).stdout.decode().strip()
        self.assertEqual(after, "1414")

    def test_jobs_with_identifiers_of_mixed_lengths(self):
        # Identifiers of one to eight octets in both tables' indexes, the
        # first job without identifier rows and an ended job's rows left:
        # each job keeps its own identifier, reason and time, and a cancel
        # sets its own job's object only.
        jobs = {j["name"]: (j["jobId"], j["texts"][2], j["times"][0]) for j in tolv_json("jobs", MIXED_IDS)["jobs"]}
        self.assertEqual(jobs, {
            "Just queued": ("Q", "", ""),
            "Two-octet job": ("M2", "Annulé au panneau", "2026-12-13 08:01:00"),
            "Three-octet job": ("M-5", "Bourrage papier", "2026-12-13 08:02:00"),
            "Five-octet job": ("MIX05", "Aucune", "2026-12-13 08:03:00"),
            "Eight-octet job": ("MIXED007", "Annulé au panneau", "2026-12-13 08:04:00"),
            "Scan with a zero octet": ("%530007ff", "Scan: Bourrage papier", "2026-12-13 08:05:00"),
            "Six-octet scan": ("SCAN-6", "Scan: Aucune", "2026-12-13 08:06:00"),
        })
        cancel_objects = {job_id: "1.3.6.1.4.1.46712.8.76.3.2.1.1.101." + ".".join(
            [str(len(octets))] + [str(o) for o in octets]) for job_id, octets in (
                ("Q", b"Q"), ("M2", b"M2"), ("M-5", b"M-5"), ("MIX05", b"MIX05"), ("MIXED007", b"MIXED007"))}

        def cancelled():
            return {job_id for job_id, oid in cancel_objects.items() if subprocess.run(
                ["snmpget", "-v1", "-c", "private", "-Oqv", MIXED_IDS, oid], capture_output=True,
                check=True).stdout.decode().strip() == "1414"}
        self.assertEqual(cancelled(), set())
        for job_id in ("MIX05", "Q"):
            self.assertTrue(tolv_json("cancel", MIXED_IDS, job_id)["cancelled"])
        self.assertEqual(cancelled(), {"MIX05", "Q"})
        # The ended job's identifier names no job: nothing is sent.
        refused = tolv("cancel", MIXED_IDS, "END", check=False)
        self.assertNotEqual(refused.returncode, 0)
        self.assertIn("refused to cancel job END", refused.stderr.decode())

    def test_jobs_that_pair_with_no_identifier_for_certain(self):
        # A job table indexed by number whose identifier table has an ended
        # job's row first: no job shows an identifier, reason or time it
        # might not own, and a cancel by identifier sends nothing.
        jobs = tolv_json("jobs", UNPAIRED)["jobs"]
        self.assertEqual(sorted(j["name"] for j in jobs), sorted(j["name"] for j in tolv_json("jobs", QT58)["jobs"]))
        self.assertEqual({(j["jobId"], j["texts"][2], j["times"][0]) for j in jobs}, {("", "", "")})
        refused = tolv("cancel", UNPAIRED, "J1002ABC", check=False)
        self.assertNotEqual(refused.returncode, 0)
        self.assertIn("refused to cancel job J1002ABC (no job has that identifier for certain: 6 jobs are listed "
                      "without one", refused.stderr.decode())
        after = subprocess.run(["snmpget", "-v1", "-c", "private", "-Oqv", UNPAIRED,
                                "1.3.6.1.4.1.46712.8.76.3.2.1.1.101.8.74.49.48.48.50.65.66.67"],
                               capture_output=True, check=True).stdout.decode().strip()
        self.assertEqual(after, "0")

    def test_cancel_reaches_the_printer(self):
        cancel_object = "1.3.6.1.4.1.46712.8.76.3.2.1.1.101.8.74.128.195.169.255.16.127.1"
        self.assertEqual(tolv_json("cancel", QT58, "%4a80c3a9ff107f01"),
                         {"printer": QT58, "jobId": "%4a80c3a9ff107f01", "cancelled": True})
        after = subprocess.run(["snmpget", "-v1", "-c", "private", "-Oqv", QT58, cancel_object],
                               capture_output=True, check=True).stdout.decode().strip()
        self.assertEqual(after, "1414")
        refused = tolv("cancel", QT58, "%53434ea0a1a2a3a4", "--write-community", "public", check=False)
        self.assertNotEqual(refused.returncode, 0)
        self.assertIn("refused to cancel job", refused.stderr.decode())

    def test_charset(self):
        self.assertEqual(tolv_json("charset", QT58), {"printer": QT58, "console": 106, "vendor": 106})

    def test_get_and_walk_print_like_net_snmp(self):
        oids = ["1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.3.0", "1.3.6.1.2.1.1.2.0", "1.3.6.1.2.1.25.3.5.1.2.7",
                "1.3.6.1.4.1.46712.8.59.16.1.1.5.1.8.74.49.48.48.50.65.66.67"]
        self.assertEqual(tolv("get", QT58, *oids).stdout.decode(), net_snmp(QT58, *oids))
        walk = tolv("walk", QT58, "1.3.6.1.2.1.43.11.1.1.6").stdout.decode().splitlines()
        self.assertEqual(len(walk), 6)
        self.assertEqual(walk[0], '.1.3.6.1.2.1.43.11.1.1.6.1.1 = STRING: "Black Toner (K)"')
        self.assertEqual(tolv("get", QT58, "-p", "161", *oids).stdout.decode(), net_snmp(QT58, *oids))
        values = tolv_json("get", QT58, "1.3.6.1.2.1.1.5.0")["values"]
        self.assertEqual(values, [{"oid": ".1.3.6.1.2.1.1.5.0", "type": "STRING", "value": '"QT58-3F-EAST"'}])

    def test_snmpv3(self):
        # The simulator's SNMPv3 (in Python) can take seconds under a loaded sanitizer run.
        v3 = ["-t", "4", "-v", "3", "-u", "operator", "-l", "authPriv", "-a", "SHA", "-A", "operator-auth-key", "-x", "AES",
              "-X", "operator-priv-key", "-n", "public"]
        self.assertEqual(tolv_json("status", QT58, *v3)["state"]["statusText"], "idle")
        self.assertEqual(tolv_json("get", QT58, "1.3.6.1.2.1.1.5.0", *v3)["values"][0]["value"], '"QT58-3F-EAST"')

    def test_printer_texts_are_shown_not_obeyed(self):
        options = tolv("options", HOSTILE).stdout.decode()
        self.assertIn("Lobby \\x1B[31mRED\\x1B[0m \\x07bell", options)
        self.assertNotIn("\x1b", options)
        jobs = tolv("jobs", HOSTILE).stdout.decode()
        self.assertNotIn("\x1b", jobs)
        self.assertNotIn("\r", jobs)
        self.assertIn("\\x1B]0;title\\x07", jobs)
        # U+202E would show the rest of the cyan toner's name reversed.
        status = tolv("status", HOSTILE).stdout.decode()
        self.assertIn("Cyan \\xE2\\x80\\xAE)C( renoT\\xE2\\x80\\xAC", status)
        self.assertNotIn("\u202e", status)


class PrinterTexts(unittest.TestCase):
    """Texts in the character set the printer declares: text in the JSON (an
    octet that does not decode as U+FFFD), escaped on the terminal."""

    def test_a_printer_in_shift_jis(self):
        self.assertEqual({k: v for k, v in tolv_json("charset", SHIFT_JIS).items() if k != "printer"},
                         {"console": 17, "vendor": 17})
        status = tolv_json("status", SHIFT_JIS)
        self.assertEqual((status["identity"]["name"], status["identity"]["location"]), ("QT58-経理部", "本社 5階 経理部"))
        self.assertEqual([t["name"] for t in status["inputTrays"]],
                         ["手差しトレイ", "トレイ 1", "トレイ 2", "トレイ 3", "大容量フィーダー"])
        self.assertEqual(status["inputTrays"][1]["description"], "給紙カセット 1 \\ 普通紙")  # 0x5C: a backslash
        self.assertEqual([t["description"] for t in status["toners"]],
                         ["ブラック トナー (K)", "シアン トナー (C)", "マゼンタ トナー (M)", "イエロー トナー (Y)"])
        self.assertEqual([a["description"] for a in status["alerts"]],
                         ["イエロー トナー残量少", "トレイ 3: 用紙切れ\ufffd"])
        self.assertEqual(tolv_json("options", SHIFT_JIS)["options"]["SysLocation"], "本社 5階 経理部")
        text = tolv("status", SHIFT_JIS).stdout.decode()
        self.assertIn("  ブラック トナー (K)  toner ", text)  # wide characters take two columns
        self.assertIn("  トレイ 3: 用紙切れ\\xFF\n", text)
        # The jobs' texts in the vendor's character set.
        jobs = {j["jobId"]: j for j in tolv_json("jobs", SHIFT_JIS)["jobs"]}
        self.assertEqual((jobs["SECURE01"]["name"], jobs["SECURE01"]["texts"]), ("ラベル", ["待機中", "スプール中", "なし"]))
        self.assertIn("キャンセル / 終了 / 紙詰まり", tolv("jobs", SHIFT_JIS).stdout.decode())

    def test_a_printer_in_utf16(self):
        status = tolv_json("status", UTF16, "--any-model")
        self.assertEqual({k: status["identity"][k] for k in ("name", "location", "model", "serialNumber")},
                         {"name": "LX300-受付", "location": "本館 1階 受付", "model": "Corvid LX-300J",
                          "serialNumber": "LX3J-000042"})
        self.assertEqual([t["name"] for t in status["inputTrays"]], ["トレイ 1", "手差しトレイ"])
        self.assertEqual([t["mediaType"] for t in status["inputTrays"]], ["普通紙", "普通紙"])
        self.assertEqual([s["description"] for s in status["supplies"]], ["ブラック トナー LX-21K", "ドラム", "廃トナーボックス"])
        self.assertEqual([a["description"] for a in status["alerts"]],
                         ["トナー残量少", "用紙\ufffd切れ", "紙詰まり\ufffd"])  # a lone surrogate, an odd octet
        self.assertEqual([d["description"] for d in status["devices"]], ["Corvid LX-300J"])
        self.assertEqual(status["outputTrays"][0]["name"], "排紙トレイ")
        text = tolv("status", UTF16, "--any-model").stdout.decode()
        self.assertIn("  用紙\\xD8\\x00切れ", text)
        self.assertIn("  紙詰まり\\x41", text)
        self.assertIn("  トレイ 1      A4 普通紙", text)

    def test_find_and_options_read_utf16_texts_whole(self):
        # A discovery's texts and the option strings end at their first zero
        # octet: a UTF-16 text must be read again, whole.
        self.assertEqual([d["model"] for d in tolv_json("find", "--any-model", "--dest", UTF16)["devices"]],
                         ["Corvid LX-300J laser printer"])
        self.assertIn("Corvid LX-300J laser printer", tolv("find", "--any-model", "--dest", UTF16).stdout.decode())
        options = tolv_json("options", QT58_UTF16)["options"]
        self.assertEqual((options["SysName"], options["SysLocation"]), ("QT58-受付", "本館 1階 受付"))
        self.assertIn("SysName             QT58-受付", tolv("options", QT58_UTF16).stdout.decode())

    def test_json_carries_control_characters_as_text(self):
        hostile = tolv_json("options", HOSTILE)["options"]
        self.assertEqual(hostile["SysLocation"], "Lobby \x1b[31mRED\x1b[0m \x07bell")


class Recording(unittest.TestCase):
    """tolv walk --record writes what a printer answers; served back by
    sim/agent.sh, the recording reads as the printer does."""

    # Every type a recording keeps, in the form snmpsimd reads back: texts as
    # they are where printable, else in hexadecimal (a space at an end too).
    EVERY_TYPE = [
        "1.3.6.1.4.1.32473.99.1.0|2|-42",
        "1.3.6.1.4.1.32473.99.2.0|4|Plain text | with a bar",
        "1.3.6.1.4.1.32473.99.3.0|4x|206c656164696e67207370616365",
        "1.3.6.1.4.1.32473.99.4.0|4x|00ff0a",
        "1.3.6.1.4.1.32473.99.5.0|5|",
        "1.3.6.1.4.1.32473.99.6.0|6|1.3.6.1.4.1.32473.2",
        "1.3.6.1.4.1.32473.99.7.0|64x|c0000201",
        "1.3.6.1.4.1.32473.99.8.0|65|4294967295",
        "1.3.6.1.4.1.32473.99.9.0|66|7",
        "1.3.6.1.4.1.32473.99.10.0|67|8640000",
        "1.3.6.1.4.1.32473.99.11.0|68x|0102",
        "1.3.6.1.4.1.32473.99.12.0|70|18446744073709551615",
        "1.3.6.1.4.1.32473.99.13.0|4|",
    ]
    # Recordings by the community that selects them (the agent's readiness
    # check asks "public").
    RECORDED = {"public": QT58, "sparse": SPARSE, "laser": OTHER_VENDOR, "utf16": UTF16}

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tolv-recording-")
        os.chmod(cls.folder, 0o755)  # the agent, run as nobody, writes its log below
        cls.data = os.path.join(cls.folder, "data")
        os.mkdir(cls.data)
        cls.said = {}
        for name, address in cls.RECORDED.items():
            done = tolv("walk", address, "--record", os.path.join(cls.data, f"{name}.snmprec"))
            cls.said[name] = done.stdout.decode()
        with open(os.path.join(cls.data, "types.snmprec"), "w") as out:
            out.write("\n".join(cls.EVERY_TYPE) + "\n")
        # Its own agent, with the SNMPv3 user (Counter64 does not travel in SNMPv1).
        started = subprocess.run([AGENT, "start", os.path.join(cls.folder, "agent"), REPLAY, "161", cls.data,
                                  "--v3-user=operator", "--v3-auth-key=operator-auth-key", "--v3-auth-proto=SHA",
                                  "--v3-priv-key=operator-priv-key", "--v3-priv-proto=AES"],
                                 capture_output=True, timeout=120)
        if started.returncode != 0:  # the agent stopped itself
            shutil.rmtree(cls.folder)
            raise AssertionError(f"the agent did not start: {started.stderr.decode(errors='replace')}")

    @classmethod
    def tearDownClass(cls):
        subprocess.run([AGENT, "stop", os.path.join(cls.folder, "agent")], timeout=60)
        shutil.rmtree(cls.folder)

    def replayed(self, name, command, *options):
        """tolv COMMAND --json of the printer and of its recording, the address left out."""
        printer = tolv_json(command, self.RECORDED[name], *options)
        recording = tolv_json(command, REPLAY, "-c", name, *options)
        for report in (printer, recording):
            report.pop("printer")
        return printer, recording

    def test_a_recording_reads_as_the_printer(self):
        self.assertRegex(self.said["public"], r"^Recorded \d+ values of 127.0.0.2 in .*public.snmprec.\n$")
        for name, extra in (("public", ()), ("sparse", ()), ("laser", ("--any-model",)), ("utf16", ("--any-model",))):
            with self.subTest(printer=name):
                printer, recording = self.replayed(name, "status", *extra)
                self.assertEqual(recording, printer)
        for name in ("public", "sparse"):
            with self.subTest(jobs=name):
                printer, recording = self.replayed(name, "jobs")
                self.assertEqual(recording, printer)
                self.assertTrue(recording["jobs"])

    def test_lines_in_oid_order_with_every_type_as_received(self):
        path = os.path.join(self.folder, "again.snmprec")
        tolv("walk", REPLAY, "1.3.6.1.4.1.32473.99", "--record", path, *V3, "-n", "types")
        with open(path) as recorded:
            self.assertEqual(recorded.read().splitlines(), self.EVERY_TYPE)
        with open(os.path.join(self.data, "utf16.snmprec")) as recorded:
            lines = recorded.read().splitlines()
        self.assertIn("1.3.6.1.2.1.43.8.2.1.13.1.2|4x|fffe4b62ee5d5730c830ec30a430", lines)
        oids = [[int(arc) for arc in line.split("|")[0].split(".")] for line in lines]
        self.assertEqual(oids, sorted(oids))


class Failures(unittest.TestCase):
    def one_line_failure(self, *args):
        done = tolv(*args, check=False)
        self.assertNotEqual(done.returncode, 0, args)
        lines = done.stderr.decode().strip().splitlines()
        self.assertEqual(len(lines), 1, lines)
        return lines[0]

    def test_each_failure_is_one_clear_line(self):
        cases = [
            (["status", SILENT, "-t", "0.3", "-r", "0"], "tolv: Timeout: No Response from 127.0.0.99"),
            (["status", OTHER_VENDOR],
             "tolv: 127.0.0.3 is not a Ventra QT58 printer (sysObjectID 1.3.6.1.4.1.32473.2.9.1)"),
            (["options", "999.1.1.1"], 'tolv: bad address "999.1.1.1"'),
            (["options", "x" * 70], "tolv: bad address"),
            (["status", QT58, "--bogus"], "tolv: The following argument was not expected: --bogus"),
            (["jobs", QT58, "--kind", "some"], "tolv: --kind: some not in {all,normal,special}"),
            (["get", SILENT, "1.3.6.1.2.1.1.5.0", "-t", "0.3", "-r", "0"], "tolv: Timeout: No Response from"),
            # get and walk take any agent's port with -p, never inside the address
            (["get", QT58, "-p", "9", "1.3.6.1.2.1.1.5.0", "-t", "0.3", "-r", "0"],
             "tolv: Timeout: No Response from 127.0.0.2"),
            (["get", QT58 + ":161", "1.3.6.1.2.1.1.5.0"], 'tolv: bad address "127.0.0.2:161" (an IPv4, IPv6 or IPX'),
            (["walk", "localhost", "1.3.6.1.2.1.1"], 'tolv: bad address "localhost"'),
            (["status", QT58, "-v", "3", "-u", "operator", "-l", "authPriv", "-A", "short"],
             "tolv: the authentication pass phrase (-A) needs at least 8 characters"),
        ]
        for args, start in cases:
            with self.subTest(args=args):
                self.assertTrue(self.one_line_failure(*args).startswith(start), self.one_line_failure(*args))

    def test_json_errors_say_the_code(self):
        done = tolv("status", SILENT, "-t", "0.3", "-r", "0", "--json", check=False)
        self.assertEqual(json.loads(done.stdout), {"error": {"code": -203,
                                                             "message": "Timeout: No Response from 127.0.0.99"}})

    def test_every_command_has_help(self):
        for command in ("find", "options", "status", "jobs", "cancel", "charset", "get", "walk", "serve"):
            with self.subTest(command=command):
                done = tolv(command, "--help")
                self.assertIn("--json" if command != "serve" else "--listen", done.stdout.decode())


if __name__ == "__main__":
    TOLV = sys.argv.pop(1)
    result = unittest.main(exit=False, verbosity=2).result
    failed = len(result.failures) + len(result.errors)
    print(f"{result.testsRun - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)
