#!/usr/bin/env python3
"""Writes survey_raw.csv: the bundled survey as a survey platform exports it.

The 300 respondents and 12 ratings of SURVEY.dat, with what real exports
carry besides: a submission time, a free-text comment (with commas, quotes
and line breaks inside quotes), and missing answers, some as empty cells and
some as "NA". Deterministic: the same SURVEY.dat gives the same file.

Usage: make_survey_raw.py [SURVEY.dat [survey_raw.csv]]
"""
import csv
import random
import sys

COMMENTS = [
    "",
    "Good survey, thanks",
    'Question about my "boss" was hard',
    "Too long\nbut fine",
    "n/a",
]
MISSING = {  # respondent number: (item, text) of an unanswered item
    7: ("PAY", "NA"), 23: ("SLEEP", ""), 58: ("FRIENDS", "NA"), 101: ("PAY", ""),
    150: ("SLEEP", "NA"), 188: ("CAREER", ""), 230: ("TALK", "NA"), 277: ("PAY", "NA"),
}


def main(source="SURVEY.dat", target="survey_raw.csv"):
    tokens = open(source).read().split()
    rows, columns = int(tokens[0]), int(tokens[1])
    items = tokens[2:2 + columns]
    rng = random.Random(20260316)
    with open(target, "w", newline="") as out:
        writer = csv.writer(out, lineterminator="\r\n")
        writer.writerow(["respondent", "submitted"] + items + ["comment"])
        at = 2 + columns
        for r in range(rows):
            label, values = tokens[at], tokens[at + 1:at + 1 + columns]
            at += 1 + columns
            number = r + 1
            if number in MISSING:
                item, text = MISSING[number]
                values[items.index(item)] = text
            minute = 9 * 60 + 3 * r + rng.randrange(3)
            submitted = f"2026-03-{2 + r // 100:02d} {minute // 60 % 24:02d}:{minute % 60:02d}"
            writer.writerow([label, submitted] + values + [COMMENTS[rng.randrange(len(COMMENTS))]])


if __name__ == "__main__":
    main(*sys.argv[1:3])
