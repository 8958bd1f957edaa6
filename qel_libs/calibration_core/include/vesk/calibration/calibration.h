#pragma once

// The calibration solvers (namespace vesk::calibration; the minimiser in namespace LBFGS). They start
// no threads and take no locks: everything runs on the caller's thread. Failures are bool results
// or documented empty outputs, never exceptions.
//
//   projection_model.h          projection_model: pinhole + lens distortion + pose; project,
//                               unproject, triangulate, the 19-number parameter vector and its
//                               derivatives
//   lbfgs.h                     LBFGS::minimizer: limited-memory BFGS with a More-Thuente line search
//   dlt_resection.h             projection matrix from 3D-image pairs, its error, intrinsics, GL matrices
//   voting_ransac.h             voting_ransac<Item, Model>: robust fits by majority of consensus votes
//   homography_estimator.h      plane-to-plane homography, direct or through the voting RANSAC
//   svd.h                       svd<M, N>: fixed-size singular value decomposition (3x3 is the engine's)
//   matrixn_svd.h               matrixn_svd: the same decomposition of dense dynamic-size matrices
//   pose_solver.h               pose_solver: camera pose from point-ray pairs (EPnP)
//   direction_pose_estimator.h  direction_pose_estimator: device placement from point-direction pairs
//   fixture_calibration.h       moving-light fixture pose and beam offsets from pan/tilt aims; beam aiming
//   line_geometry.h             closest approach of two lines
//   solver_random.h             the solvers' seeded per-thread random source

#include "vesk/calibration/direction_pose_estimator.h"
#include "vesk/calibration/dlt_resection.h"
#include "vesk/calibration/fixture_calibration.h"
#include "vesk/calibration/homography_estimator.h"
#include "vesk/calibration/lbfgs.h"
#include "vesk/calibration/line_geometry.h"
#include "vesk/calibration/matrixn_svd.h"
#include "vesk/calibration/pose_solver.h"
#include "vesk/calibration/projection_model.h"
#include "vesk/calibration/solver_random.h"
#include "vesk/calibration/svd.h"
#include "vesk/calibration/voting_ransac.h"
