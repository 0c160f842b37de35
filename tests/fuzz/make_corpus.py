#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets from the test fixtures.

Usage: tests/fuzz/make_corpus.py TARVONA_BINARY
The binary makes the sound result files that seed the report target.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")
CORPUS = os.path.join(HERE, "corpus")
FIXTURES = sorted(f for f in os.listdir(DATA) if f.endswith(".dat"))

# The order of the report target's file table.
REPORT_FILES = ["S.dat", "S.mns", "S.sig", "S.cor", "S.cov", "S.ice", "S.iev", "S.fce", "S.plt", "S.cev",
                "S.uev", "S.uvs", "S.rcm", "S.rpt", "S.rev", "S.rvs", "S.uwt", "S.rwt", "S.usc", "S.rsc",
                "membership.dat"]

RUN_ARGUMENTS = ["", "-S", "-TF -S", "-TI -S", "-A", "-Q -PDS", "-TF -H -EC -I5 -R", "-C -PMCDRSW -S",
                 "-N2 -S -PO-", "-M0.5 -TF -E1 -PB-", "-A0.4 -Ogroups.txt -D", ">out.txt -S"]


EFA_SEEDS = [
    (0x00, b"3 3 \r\na b c \r\na 1 0.5 0.4 \r\nb 0.5 1 0.3 \r\nc 0.4 0.3 1 \r\n"),
    (0x11, b"4 4 \r\na b c d \r\na 1 .6 .5 .1 \r\nb .6 1 .4 .2 \r\nc .5 .4 1 .6 \r\nd .1 .2 .6 1 \r\n"),
    (0x02, b"3 3 \r\na b c \r\na 1 0.6 0.8 \r\nb 0.6 1 0.96 \r\nc 0.8 0.96 1 \r\n"),
    (0x03, b"2 3 \r\na b c \r\na 1 0.5 0.2 \r\nb 0.5 1 0.3 \r\n"),
    (0x01, b"3 3 \r\na b c \r\na 1 0.5 0.2 \r\nb 0.4 1 0.3 \r\nc 0.2 0.3 1 \r\n"),
]

# The importer's seeds: a line of option letters (see fuzz_import.cc), then
# the CSV text.
IMPORT_SEEDS = [
    (b"", b"id,x,y\r\nA,1,2\r\nB,3,4\r\n"),
    (b"", b'id,"Sleep, hours","Mood ""today"""\n"Ann\nBee",7,3\n"R,2","8","4"\n'),
    (b"", b"\xef\xbb\xbf;Gr\xc3\xb6\xc3\x9fe;Gewicht\r\nAnna;1,62;58,5\r\nBen;1,80;75\r\n"),
    (b"t", b"name\tx\ty\nA\t+.5\t1.\nB\t-0\t4E-02\n"),
    (b"", b",x,y\n101,1,2\n102,3,4\n"),
    (b"", b"id,x,y,z\nA,1,NA,3\nB,,.,6\nC,7,8,9\nD,-,11,N/A\nE,13,14,15\n"),
    (b"M", b"id,x,y\nA,1,NA\nB,,2\nC,2,2.5\nD,4,\n"),
    (b"R", b"id,x,y\nA,1,2\nB,3,NaN\n"),
    (b"n", b"a,b,x\n1,2,x\n3,4,5\n"),
    (b"k", b"a,b,c\n1,2,3\n4,5,6\n"),
    (b"x", b"a,b,c\n1,text,3\n4,more,6\n"),
    (b"i", b"who,a,b\n1,2,3\n1,5,6\n"),
    (b";c", b"a;b\n1,5;2\n3;4,25e1\n"),
    (b"", b"id,How I sleep,verylongname1,verylongname2,\xc3\x9cberm\xc3\xa4\xc3\x9fig,,x\n"
          b"\"Anna Maria\",1,2,3,4,5,6\n,1,2,3,4,5,6\nR4,1,2,3,4,5,6\nR4,1,2,3,4,5,6\n"),
    (b"", b"id,x\nA,1\n\"B,2\n"),
    (b"", b"id,x\nA,5'11\"\n"),
    (b"", b"a,b\n1,2\n3\n"),
    (b"", b"x\r1e400\r2\r"),
    # A header cell with line breaks named in a message's hint.
    (b";c", b'a;"\n1,5;2\n3;8,25e1\nc\na;"\n1,5;2\x083+8,25e1\n'),
]

# The keys reader's seeds: a line of variable labels, then the keys text.
KEYS_SEEDS = [
    b"SLEEP ENERGY FITNESS APPETITE FRIENDS FAMILY\n# the survey\nHealth: SLEEP ENERGY -FITNESS APPETITE\n"
    b"Social: FRIENDS FAMILY  # two items\n",
    b"A B C\r\nOne: A B\r\n\r\nTwo: -C A\r\n",
    b"A B C\nOne: A B\nOne: B C\n",
    b"A B C\nOne A B\n",
    b"A B C\nOne: A - B\n",
    b"A B C\nOne: A D\n",
    b"A B C\nA_very_long_name: A B\n",
    b"A B C\nOne: A\nTwo:\n",
    b"-A #B C\nOne: C A\n",
]


def fixture(name):
    with open(os.path.join(DATA, name), "rb") as f:
        return f.read()


def reset(target):
    path = os.path.join(CORPUS, target)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def write(path, name, content):
    with open(os.path.join(path, name), "wb") as f:
        f.write(content)


def main():
    binary = os.path.abspath(sys.argv[1])
    matrix_files = reset("fuzz_matrix_file")
    for name in FIXTURES:
        write(matrix_files, name, fixture(name))
    write(matrix_files, "ctrl_z.dat", b"1 2 \r\nx y \r\na 1 2 \r\n\x1ajunk")
    write(matrix_files, "lone_cr.dat", b"1 2\r3 \nx y \na 1 2 \n")

    # tarvona-efa's correlation matrices: a choice byte (see
    # fuzz_efa_correlations.cc), then the matrix file.
    efa = reset("fuzz_efa_correlations")
    for i, (choice, content) in enumerate(EFA_SEEDS + [(0x15, fixture("harman24.cor")),
                                                       (0x0E, fixture("harman24.cor"))]):
        write(efa, "efa%02d" % i, bytes([choice]) + content)

    imports = reset("fuzz_import")
    for i, (flags, csv) in enumerate(IMPORT_SEEDS):
        write(imports, "import%02d" % i, flags + b"\n" + csv)

    keys = reset("fuzz_scale_keys")
    for i, seed in enumerate(KEYS_SEEDS):
        write(keys, "keys%02d" % i, seed)

    runs = reset("fuzz_run")
    for i, arguments in enumerate(RUN_ARGUMENTS):
        data = fixture(FIXTURES[i % len(FIXTURES)])
        write(runs, "run%02d" % i, arguments.encode() + b"\n" + data)

    # Partial moments of the fixtures, written by the independent writer of
    # their layout.
    partial = reset("fuzz_partial_moments")
    layout = os.path.join(HERE, "..", "association", "partial_moments_layout.py")
    for name in ("driver_small.dat", "association_offset.dat", "scales_items.dat"):
        hex_text = subprocess.run([sys.executable, layout, os.path.join(DATA, name)], check=True,
                                  stdout=subprocess.PIPE).stdout.decode().strip()
        write(partial, name.replace(".dat", ""), bytes.fromhex(hex_text))

    report = reset("fuzz_report")
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "S.dat"), "wb") as f:
            f.write(fixture("driver_small.dat"))
        subprocess.run([binary, "s", "-S", "-TF", "-H", "-N2"], cwd=work, stdout=subprocess.DEVNULL, check=True)
        for index, name in enumerate(REPORT_FILES):
            source = {"S.cov": "S.cor", "membership.dat": "S.uev"}.get(name, name)
            with open(os.path.join(work, source), "rb") as f:
                content = f.read()
            # Every section on, paged; the analysis type that prints the file.
            kind = 1 if name == "S.cov" else 2 if name in ("S.ice", "S.iev", "S.fce") else 0
            flags = 0xBFFC | kind
            write(report, "file%02d" % index, bytes([index, flags & 0xFF, flags >> 8]) + content)
            write(matrix_files, "result_" + name.replace("S.", ""), content)


if __name__ == "__main__":
    main()
