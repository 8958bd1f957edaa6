#pragma once

// Colour routines of the engine shared by the colour correction, the colour effects and the timeline.
//
//   primaries.h               primaries: RGB primaries with a white point (0..5), their texts
//   colorspace.h              colorspace: primaries plus transfer function (0..6), texts, colorspace_primaries
//   chromaticities.h          chromaticities: xy of red, green, blue and white; the built-in table, the
//                             match tolerance, the <chromaticities> element, primaries_from_chromaticities
//   exr_chromaticities.h      load_exr: an EXR file's pixels and chromaticities
//   transforms.h              Bradford adaptation and get_colorspace_matrix between colour spaces
//   color_correction_data.h   color_correction_data: the per-clip record and its neutral test
//   color_curves.h            color_curves: the record's four curves, their <ccc> and <ctrl_pts> text
//   color_correction_xml.h    the record's <ccd> text: reader and writer
//   lut_3d.h                  lut_3d: a ".cube" file (load_cube_file and its status codes), line reader, flattening
//   cube_lut_data.h           cube_lut_data: the calibration lattice, build_lattice, trilinear sample, fit objective
//   central_difference_gradient.h  numerical gradient for the table fits
//   histogram_host_buffers.h  histogram_host_buffers: host work buffers of the histograms

#include "vesk/color/central_difference_gradient.h"
#include "vesk/color/chromaticities.h"
#include "vesk/color/color_correction_data.h"
#include "vesk/color/color_correction_xml.h"
#include "vesk/color/color_curves.h"
#include "vesk/color/colorspace.h"
#include "vesk/color/cube_lut_data.h"
#include "vesk/color/exr_chromaticities.h"
#include "vesk/color/histogram_host_buffers.h"
#include "vesk/color/lut_3d.h"
#include "vesk/color/primaries.h"
#include "vesk/color/transforms.h"
