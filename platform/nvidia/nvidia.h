#pragma once

// The NVIDIA services that this system's machines lack, as stand-ins (each header says what it does,
// what it reports as not available and how to switch on its simulation):
//
// cuda_driver      the CUDA driver and run time: an installed CUDA with no device (simulated devices for tests)
// nvapi_driver     NvAPI: driver settings recorded but never applied, no GPU, no G-Sync board
// nvapi_wrapper    the driver profile and triple-buffering checks, GPU temperature and load polling
// nvapi_gsync      the G-Sync board controller (finds no board)
// nvcpl            the legacy control-panel library (absent; temperature -1)
// cuvid_decoder    the hardware video decoder, decoding in software with FFmpeg into RGBA frames

#include "platform/nvidia/cuda_driver.h"
#include "platform/nvidia/cuvid_decoder.h"
#include "platform/nvidia/nvapi_driver.h"
#include "platform/nvidia/nvapi_gsync.h"
#include "platform/nvidia/nvapi_wrapper.h"
#include "platform/nvidia/nvcpl.h"
