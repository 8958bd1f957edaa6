#pragma once

// CUDA beside OpenGL, and the video decoder pool.
//
// cuda_manager            chooses the CUDA device and gives each thread the device's primary context
// check_cuda_error        the log line after a failed CUDA call (cuda_error.h)
// cuda_gl_texture         a GL texture as a CUDA array or surface object
// cuda_gl_buffer          a GL vertex buffer as a CUDA device pointer
// cuvid_decoder_manager   the pool that re-uses video decoders between clips, bounded by memory
// upload_cuvid_frame      a decoded picture into a texture (cuvid_frame_upload.h)
//
// On machines without a CUDA device (these ones) the manager reports that once and every CUDA operation
// fails quietly; the decoders are FFmpeg's software ones (platform/nvidia/cuvid_decoder.h).

#include "vesk/gl/cuda/cuda_error.h"
#include "vesk/gl/cuda/cuda_gl_buffer.h"
#include "vesk/gl/cuda/cuda_gl_texture.h"
#include "vesk/gl/cuda/cuda_manager.h"
#include "vesk/gl/cuda/cuvid_decoder_manager.h"
#include "vesk/gl/cuda/cuvid_frame_upload.h"
