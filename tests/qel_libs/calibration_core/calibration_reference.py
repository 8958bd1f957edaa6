#!/usr/bin/python3
"""Reference results for the calibration solver tests and benchmarks, from OpenCV, SciPy and numpy.

Usage: calibration_reference.py <command> <input file> <output file>
Input and output are whitespace-separated numbers; each command documents its layout.
"""
import sys
import time

import numpy as np


def numbers(path):
    with open(path) as f:
        return [float(t) for t in f.read().split()]


def write(path, values):
    with open(path, "w") as f:
        f.write(" ".join(repr(float(v)) for v in values) + "\n")


def camera(v):
    """R (9), t (3), fx fy cx cy (4), k1 k2 (2), n, then n points (3 each)."""
    import cv2
    r = np.array(v[0:9]).reshape(3, 3)
    t = np.array(v[9:12])
    fx, fy, cx, cy = v[12:16]
    k1, k2 = v[16:18]
    n = int(v[18])
    points = np.array(v[19:19 + 3 * n]).reshape(n, 3)
    rvec, _ = cv2.Rodrigues(r)
    k = np.array([[fx, 0.0, cx], [0.0, fy, cy], [0.0, 0.0, 1.0]])
    return cv2, rvec, t, k, k1, k2, points


def project(v):
    cv2, rvec, t, k, k1, k2, points = camera(v)
    image, _ = cv2.projectPoints(points, rvec, t, k, np.array([k1, k2, 0.0, 0.0]))
    return image.reshape(-1)


def fisheye(v):
    cv2, rvec, t, k, k1, k2, points = camera(v)
    image, _ = cv2.fisheye.projectPoints(points.reshape(-1, 1, 3), rvec, t, k, np.array([k1, k2, 0.0, 0.0]))
    return image.reshape(-1)


def fisheye_undistort(v):
    """fx fy cx cy k1 k2, n, n image positions: the undistorted normalised points."""
    import cv2
    fx, fy, cx, cy, k1, k2 = v[0:6]
    n = int(v[6])
    image = np.array(v[7:7 + 2 * n]).reshape(n, 1, 2)
    k = np.array([[fx, 0.0, cx], [0.0, fy, cy], [0.0, 0.0, 1.0]])
    # Enough iterations for the reference to be exact to double precision.
    criteria = (cv2.TERM_CRITERIA_COUNT | cv2.TERM_CRITERIA_EPS, 100, 1e-15)
    out = cv2.fisheye.undistortPoints(image, k, np.array([k1, k2, 0.0, 0.0]), criteria=criteria)
    return out.reshape(-1)


def decompose(v):
    """P (12): K (9, K[2][2] = 1, positive diagonal), R (9), centre (3)."""
    import cv2
    p = np.array(v[0:12]).reshape(3, 4)
    k, r, c = cv2.decomposeProjectionMatrix(p)[:3]
    k = k / k[2, 2]
    for i in range(3):
        if k[i, i] < 0:
            k[:, i] = -k[:, i]
            r[i, :] = -r[i, :]
    centre = (c[:3] / c[3]).reshape(-1)
    return list(k.reshape(-1)) + list(r.reshape(-1)) + list(centre)


def homography(v):
    """4 source points then 4 target points (x y each): H with H[2][2] = 1."""
    import cv2
    src = np.array(v[0:8], dtype=np.float32).reshape(4, 2)
    dst = np.array(v[8:16], dtype=np.float32).reshape(4, 2)
    return cv2.getPerspectiveTransform(src, dst).reshape(-1)


def rosenbrock(v):
    """n, start point: minimum point, value, iterations of SciPy's L-BFGS-B."""
    from scipy.optimize import minimize, rosen, rosen_der
    n = int(v[0])
    x0 = np.array(v[1:1 + n])
    res = minimize(rosen, x0, jac=rosen_der, method="L-BFGS-B", options={"gtol": 1e-10, "ftol": 1e-15, "maxiter": 10000})
    return list(res.x) + [res.fun, res.nit]


def singular_values(v):
    """count, then per matrix: rows, columns, entries: the singular values, decreasing."""
    count = int(v[0])
    pos = 1
    out = []
    for _ in range(count):
        m, n = int(v[pos]), int(v[pos + 1])
        a = np.array(v[pos + 2:pos + 2 + m * n]).reshape(m, n)
        pos += 2 + m * n
        out += list(np.linalg.svd(a, compute_uv=False))
    return out


def pnp(v):
    """fx fy cx cy, n, n world points (3), n image points (2): R (9) and t (3) of solvePnP (EPnP)."""
    import cv2
    fx, fy, cx, cy = v[0:4]
    n = int(v[4])
    world = np.array(v[5:5 + 3 * n]).reshape(n, 3)
    image = np.array(v[5 + 3 * n:5 + 5 * n]).reshape(n, 2)
    k = np.array([[fx, 0.0, cx], [0.0, fy, cy], [0.0, 0.0, 1.0]])
    ok, rvec, tvec = cv2.solvePnP(world, image, k, None, flags=cv2.SOLVEPNP_EPNP)
    r, _ = cv2.Rodrigues(rvec)
    return list(r.reshape(-1)) + list(tvec.reshape(-1)) + [1.0 if ok else 0.0]


def time_project(v):
    """n: seconds per call of projectPoints on n points (best of 5)."""
    import cv2
    n = int(v[0])
    rng = np.random.default_rng(7)
    points = rng.uniform(-1.0, 1.0, (n, 3)) + np.array([0.0, 0.0, 5.0])
    rvec = np.array([0.1, -0.2, 0.05])
    tvec = np.array([0.1, 0.2, 0.3])
    k = np.array([[1.2, 0.0, 0.5], [0.0, 1.2, 0.5], [0.0, 0.0, 1.0]])
    dist = np.array([0.05, -0.01, 0.0, 0.0])
    best = float("inf")
    for _ in range(5):
        start = time.perf_counter()
        cv2.projectPoints(points, rvec, tvec, k, dist)
        best = min(best, time.perf_counter() - start)
    return [best]


def time_rosenbrock(v):
    """n: seconds per L-BFGS-B minimisation of the n-dimensional Rosenbrock function from -1.2, 1, ..."""
    from scipy.optimize import minimize, rosen, rosen_der
    n = int(v[0])
    x0 = np.array([-1.2 if i % 2 == 0 else 1.0 for i in range(n)])
    best = float("inf")
    nit = 0
    for _ in range(5):
        start = time.perf_counter()
        res = minimize(rosen, x0, jac=rosen_der, method="L-BFGS-B")
        best = min(best, time.perf_counter() - start)
        nit = res.nit
    return [best, nit]


COMMANDS = {
    "project": project,
    "fisheye": fisheye,
    "fisheye_undistort": fisheye_undistort,
    "decompose": decompose,
    "homography": homography,
    "rosenbrock": rosenbrock,
    "singular_values": singular_values,
    "pnp": pnp,
    "time_project": time_project,
    "time_rosenbrock": time_rosenbrock,
}

if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in COMMANDS:
        sys.stderr.write("usage: calibration_reference.py <%s> <input> <output>\n" % "|".join(COMMANDS))
        sys.exit(2)
    write(sys.argv[3], COMMANDS[sys.argv[1]](numbers(sys.argv[2])))
