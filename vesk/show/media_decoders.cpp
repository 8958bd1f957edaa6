#include "vesk/show/media_decoders.h"

#include "vesk/audio/wmf_audio_file_decoder.h"
#include "vesk/media/player.h"
#include "vesk/show/media_player_adapter.h"
#include "vesk/video/image_media_file_decoder.h"
#include "vesk/video/vc4_media_file_decoder.h"
#include "vesk/video/vci_media_file_decoder.h"
#include "vesk/video/wmf_media_file_decoder.h"

#include <memory>

namespace vesk::show {

void install_media_decoders()
{
    media::decoder_makers makers;
    video::add_image_decoder_makers(makers);
    audio::add_audio_decoder_makers(makers);
    makers.vci = [] { return std::make_shared<video::vci_media_file_decoder>(); };
    makers.open_vci = [](media::media_file_decoder& decoder, const std::string& path, bool auto_start) {
        return static_cast<video::vci_media_file_decoder&>(decoder).open_read_file(path, auto_start);
    };
    // VC4 clips (hook of the VC4 decoder's change).
    makers.vc4 = [] { return std::make_shared<video::vc4_media_file_decoder>(); };
    makers.movie = [] { return std::make_shared<video::wmf_media_file_decoder>(); };
    media::set_decoder_makers(std::move(makers));
    install_media_player();
}

} // namespace vesk::show
