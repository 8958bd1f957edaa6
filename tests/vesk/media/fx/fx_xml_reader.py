#!/usr/bin/env python3
"""Reads an effect's XML block on its own, as a second opinion on the C++ writer.

usage: fx_xml_reader.py <file> <class_id> [<expected.json>]
Prints one JSON list, one entry per parameter in file order; given an expected list, compares it with what
was read (each expected entry's keys only) and exits 1, naming the first difference, when they differ:
  short form:  {"form": "short", "name": ..., "value": float}  or  {"form": "short", "name": ..., "text": str}
  record form: {"form": "record", "name", "tooltip", "id", "type", "value", "s_value", "min_value",
                "max_value", "default_value", "combo_items": [[name, id], ...]}
The short form's name line of a text ends in the blank after the name and the text is the whole next line;
a numeric line is the name, one blank and the number (names may hold blanks). In a record every tag stands
on its own line and a text runs up to the line that is its closing tag exactly.
"""
import json
import sys


def read_text(lines, i, close):
    text = []
    while lines[i] != close:
        text.append(lines[i])
        i += 1
    return "\n".join(text), i + 1


def read_record(lines, i):
    assert lines[i] == "<fx_parameter>", lines[i]
    i += 1
    record = {"form": "record", "combo_items": []}
    numbers = {"id": int, "type": int, "value": float, "min_value": float, "max_value": float,
               "default_value": float}
    while lines[i] != "</fx_parameter>":
        line = lines[i]
        if line == "":
            i += 1
        elif line in ("<name>", "<tooltip>", "<s_value>"):
            tag = line[1:-1]
            record[tag], i = read_text(lines, i + 1, "</" + tag + ">")
        elif line[1:-1] in numbers and line.startswith("<"):
            tag = line[1:-1]
            record[tag] = numbers[tag](lines[i + 1])
            assert lines[i + 2] == "</" + tag + ">", lines[i + 2]
            i += 3
        elif line == "<combo_item>":
            i += 1
            assert lines[i] == "<name>"
            name, i = read_text(lines, i + 1, "</name>")
            assert lines[i] == "<id>"
            item_id = int(lines[i + 1])
            assert lines[i + 2] == "</id>"
            assert lines[i + 3] == "" and lines[i + 4] == "</combo_item>"
            record["combo_items"].append([name, item_id])
            i += 5
        else:
            raise ValueError("unexpected line in a record: %r" % line)
    return record, i + 1


def read_block(text, class_id):
    lines = text.split("\n")
    assert lines[0] == "<" + class_id + ">", lines[0]
    end = "</" + class_id + ">"
    out = []
    i = 1
    while lines[i] != end:
        line = lines[i]
        if line == "<fx_parameter>":
            record, i = read_record(lines, i)
            out.append(record)
            assert lines[i] == "", "a record is followed by an empty line"
            i += 1
        elif line.endswith(" ") and not line[:-1].endswith(" "):
            out.append({"form": "short", "name": line[:-1], "text": lines[i + 1]})
            i += 2
        else:
            name, number = line.rsplit(" ", 1)
            out.append({"form": "short", "name": name, "value": float(number)})
            i += 1
    assert lines[i + 1:] == [""], "nothing follows the block"
    return out


def compare(read, expected):
    if len(read) != len(expected):
        return "%d parameters read, %d expected" % (len(read), len(expected))
    for index, (got, want) in enumerate(zip(read, expected)):
        for key, value in want.items():
            if got.get(key) != value:
                return "parameter %d, %s: read %r, expected %r" % (index, key, got.get(key), value)
    return None


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        text = f.read()
    read = read_block(text, sys.argv[2])
    json.dump(read, sys.stdout)
    sys.stdout.write("\n")
    if len(sys.argv) > 3:
        with open(sys.argv[3], encoding="utf-8") as f:
            difference = compare(read, json.load(f))
        if difference:
            sys.stdout.write(difference + "\n")
            sys.exit(1)


if __name__ == "__main__":
    main()
