#pragma once

// The calibration interfaces of displays and planes.
//
//   calibration_3d_interface.h   calibration_3d_interface: points, pixels and the computed calibration of
//                                one view of a projector, camera or DMX moving light, and its saved form
//   calibration_2d_interface.h   calibration_2d_interface: a grid of planar correspondences and their
//                                homography, and its point file
//   point_index_2d.h             point_index_2d: nearest 2D point within a radius (implicit kd-tree)
//   error_color_ramp.h           error_color_ramp: green-yellow-red colour of an error value
//   fit_rigid_pose.h             fit_rigid_pose: rigid transform of point pairs into a 3x4 matrix
//
// Services lent by other components (registered by them; absent until they are):
//   fixture_data_source.h        pan and tilt ranges and angles of a DMX fixture (the DMX manager)
//   single_view_solver.h         projector/camera calibration with priors (the calibration solvers)
//
// Internal: text_token_reader.h (tokens and strict numbers of the calibration files), report_throttle.h.

#include "vesk/calibration_tools/calibration_2d_interface.h"
#include "vesk/calibration_tools/calibration_3d_interface.h"
#include "vesk/calibration_tools/error_color_ramp.h"
#include "vesk/calibration_tools/fit_rigid_pose.h"
#include "vesk/calibration_tools/fixture_data_source.h"
#include "vesk/calibration_tools/point_index_2d.h"
#include "vesk/calibration_tools/single_view_solver.h"
