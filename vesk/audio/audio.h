#pragma once

// The audio component: the program's own audio clips and the reader that makes them from audio files.
//
// Index (one header per class)
//   audio_buffer.h ................ audio_buffer (a block of samples), audio_buffer_queue (a decoder's output
//                                   to the audio devices), audio_device_manager (which device runs, its rate
//                                   and buffer size)
//   aci_media_file_decoder.h ...... aci_media_file_decoder: plays ".aci" + ".acd" clips on its own thread;
//                                   aci_format, write_aci_file; load_audio_waveform for the wave display
//   wmf_audio_reader_module.h ..... wmf_audio_reader_module: an audio file's first stream as float samples
//                                   (FFmpeg), written out as an audio clip
//   wmf_audio_file_decoder.h ...... wmf_audio_file_decoder: ".mp3", ".m4a", ".wav" for the player; extracts
//                                   audio clips; add_audio_decoder_makers
//
// Lock order: decoder mutex, then its queue's mutex (or, extracting, the reader module's mutex); the mixer's
// walk takes the list of living queues, then each queue's mutex, and never a decoder's.
// Threads started here: "aci_media_file_decoder", one per audio clip decoder opened with its thread.

#include "vesk/audio/aci_media_file_decoder.h"
#include "vesk/audio/audio_buffer.h"
#include "vesk/audio/wmf_audio_file_decoder.h"
#include "vesk/audio/wmf_audio_reader_module.h"
