#!/usr/bin/env python3
"""Checks the structure of a show document written by the server, without trusting its reader.

The text is split at white space (and a value from a closing tag glued to it): "<x>" opens, "</x>" closes, anything else is a value. Every opening tag must
be closed in order; the one closing tag that stands alone by design, </new_id_generation_v2>, is allowed
directly inside <sequence_interface>. Prints the direct children of <show_interface>, then for each sequence
"ssd <count of sub-sequences> <count of layers>", one per line.

usage: show_xml_tokenize.py FILE
"""
import re
import sys

OPEN = re.compile(r"^<([A-Za-z0-9_]+)>$")
CLOSE = re.compile(r"^</([A-Za-z0-9_]+)>$")
VALUE_CLOSE = re.compile(r"^([^<]+)(</[A-Za-z0-9_]+>)$")
LONE = "new_id_generation_v2"


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        tokens = f.read().split()
    stack = []
    children = []
    sequences = []
    split = []
    for token in tokens:
        # A few elements put their closing tag right behind the value ("16</si_layer_height>").
        m = VALUE_CLOSE.match(token)
        split.extend([m.group(1), m.group(2)] if m else [token])
    for token in split:
        m = OPEN.match(token)
        if m:
            name = m.group(1)
            if len(stack) == 1:
                children.append(name)
            if name == "ssd":
                sequences.append([0, 0])
            elif name == "ssd_map_iter":
                sequences[-1][0] += 1
            elif name == "layer" and stack and stack[-1] == "sequence_layer_list_iter":
                sequences[-1][1] += 1
            stack.append(name)
            continue
        m = CLOSE.match(token)
        if m:
            if m.group(1) == LONE and stack and stack[-1] == "sequence_interface":
                continue
            if not stack or stack[-1] != m.group(1):
                print(f"unbalanced: {token} closes {stack[-1] if stack else 'nothing'}")
                return 1
            stack.pop()
    if stack:
        print(f"unclosed: {stack}")
        return 1
    print("\n".join(children))
    for subs, layers in sequences:
        print(f"ssd {subs} {layers}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
