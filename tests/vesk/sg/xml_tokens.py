#!/usr/bin/env python3
"""Checks a written scene element the way the token readers see it: every tag opened is closed in order.

Usage: xml_tokens.py FILE. Prints "balanced" and exits 0, or names the first tag out of place and exits 1.
"""
import re
import sys

text = open(sys.argv[1], encoding="utf-8").read()
stack = []
for match in re.finditer(r"<(/?)([A-Za-z_][A-Za-z0-9_]*)>", text):
    closing, name = match.group(1), match.group(2)
    if not closing:
        stack.append(name)
    elif not stack or stack.pop() != name:
        print(f"</{name}> at offset {match.start()} closes nothing open")
        sys.exit(1)
if stack:
    print(f"<{stack[-1]}> is never closed")
    sys.exit(1)
print("balanced")
