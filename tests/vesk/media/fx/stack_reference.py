#!/usr/bin/env python3
"""numpy reference of an effect stack: the members' references chained, each result stored as the stack's
half-float work texture stores it before the next member reads it.

argv[1]: JSON list of member cases, in order, each a case of cdl_reference.py
argv[2]: the input picture, float32 RGBA, bottom row first
argv[3]: the expected result, float32 RGBA, written here
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

MEMBER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cdl_reference.py")


def main():
    cases = json.load(open(sys.argv[1]))
    picture = np.fromfile(sys.argv[2], dtype=np.float32)
    with tempfile.TemporaryDirectory() as folder:
        for i, case in enumerate(cases):
            case_path = os.path.join(folder, "case%d.json" % i)
            in_path = os.path.join(folder, "in%d.bin" % i)
            out_path = os.path.join(folder, "out%d.bin" % i)
            json.dump(case, open(case_path, "w"))
            picture.astype(np.float32).tofile(in_path)
            subprocess.run([sys.executable, MEMBER, case_path, in_path, out_path], check=True)
            picture = np.fromfile(out_path, dtype=np.float32).astype(np.float16).astype(np.float32)
    picture.tofile(sys.argv[3])


main()
