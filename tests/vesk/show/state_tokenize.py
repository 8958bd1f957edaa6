#!/usr/bin/env python3
"""Checks the structure of a clip state text written by the server, without trusting its reader.

The show's text is not well-formed XML (values stand bare between tags, text lines may hold blanks), so it is
split at white space: a token "<x>" opens, "</x>" closes, anything else is a value. Every opening tag must be
closed in order; the direct children of the outer element are printed one per line, for the test to compare.

usage: state_tokenize.py FILE
"""
import re
import sys

OPEN = re.compile(r"^<([A-Za-z0-9_]+)>$")
CLOSE = re.compile(r"^</([A-Za-z0-9_]+)>$")


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        tokens = f.read().split()
    stack = []
    children = []
    for token in tokens:
        m = OPEN.match(token)
        if m:
            if len(stack) == 1:
                children.append(m.group(1))
            stack.append(m.group(1))
            continue
        m = CLOSE.match(token)
        if m:
            if not stack or stack[-1] != m.group(1):
                print(f"unbalanced: {token} closes {stack[-1] if stack else 'nothing'}")
                return 1
            stack.pop()
    if stack:
        print(f"unclosed: {stack}")
        return 1
    print("\n".join(children))
    return 0


if __name__ == "__main__":
    sys.exit(main())
