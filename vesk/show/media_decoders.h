#pragma once

// install_media_decoders: gives the media player (vesk/media/player.h) the decoder classes of the video and
// audio libraries and makes the media player the show's player, so show layers play movies, own clips,
// image sequences, stills and audio files. Called once at start-up, on the main thread, before layers are
// made; tests call it to play real files.

namespace vesk::show {

void install_media_decoders();

} // namespace vesk::show
