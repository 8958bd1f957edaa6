#pragma once

// The media component: the media library model and its background work (media records, file types,
// preferences, conversion parameters; the library, tasks and media system join them here).
//
// Index (one header per class; include what you use)
//   video_codec.h ............... video_codec: codec of a clip and target codec of a conversion
//   pixel_format.h .............. pixel_format: frame layout of a clip
//   property.h .................. property_base, property<T>: typed values of a media record, checked access
//   media_property_id.h ......... media_property_id: the ids 0 to 18 of a media record and their value types
//   media_file_type.h ........... media_file_type: file type ids of the known extensions
//   media_category.h ............ media_category: image, video, audio, sequence, 3D object, plugin, APK
//   media_video_info.h .......... media_video_info: the picture facts a player needs
//   media_record.h .............. media: the record of one file (typed properties, file types, labels, XML);
//                                 get_frame_rate_name
//   media_property_less.h ....... media_property_less: sorts media by one property, lacking ones last
//   media_xml.h ................. media_xml: typed XML values and the strict reading helpers of the records
//   persistence_tags.h .......... persistence: tag names of the preferences
//   video_encoding_params.h ..... video_encoding_params: how a conversion encodes the video
//   video_decoding_params.h ..... video_decoding_params: how it decodes the source
//   audio_encoding_params.h ..... audio_encoding_params: how it handles the audio
//   conversion_params.h ......... conversion_params: the three above and the frame range; get_converted_extension
//   watch_folder_parameters.h ... watch_folder_parameters: the watch-folder settings
//   media_system_preferences.h .. media_system_preferences: the settings the media system shares
//
// Rules of the records
//   - Records are plain values: copies are deep, getters return values, nothing is shared between copies.
//   - Readers of stored text take one element into a copy and keep it only when the element is sound; a
//     damaged element is logged and refused, the record is left as it was (media_xml.h says how).
//   - Media names are kept as found on disk; the library keys them by their lower-case form; extensions
//     compare without case (".PNG").

#include "vesk/media/audio_encoding_params.h"
#include "vesk/media/conversion_params.h"
#include "vesk/media/media_category.h"
#include "vesk/media/media_file_type.h"
#include "vesk/media/media_property_id.h"
#include "vesk/media/media_property_less.h"
#include "vesk/media/media_record.h"
#include "vesk/media/media_system_preferences.h"
#include "vesk/media/media_video_info.h"
#include "vesk/media/media_xml.h"
#include "vesk/media/persistence_tags.h"
#include "vesk/media/pixel_format.h"
#include "vesk/media/property.h"
#include "vesk/media/video_codec.h"
#include "vesk/media/video_decoding_params.h"
#include "vesk/media/video_encoding_params.h"
#include "vesk/media/watch_folder_parameters.h"

// The library and the media system
//   media_version.h ............. get_version_number, strip_version_suffix, replace_version_number
//   media_playlist.h ............ media_playlist: a named set of lower-case media names
//   thumbnail.h ................. thumbnail: the RGB picture shown for a media
//   thumbnail_cache.h ........... thumbnail_cache: the "thumb.cache" file form
//   media_library.h ............. media_library: medias, playlists, versions, thumbnails, locks, watch timer
//   media_system_callbacks.h .... media_system_callbacks: the product's role and splitting-object queries
//   media_system_module.h ....... media_system_module: base of the media system's five modules
//   media_system.h .............. media_system: owns the preferences, the library and the modules
#include "vesk/media/media_library.h"
#include "vesk/media/media_playlist.h"
#include "vesk/media/media_system.h"
#include "vesk/media/media_system_callbacks.h"
#include "vesk/media/media_system_module.h"
#include "vesk/media/media_version.h"
#include "vesk/media/thumbnail.h"
#include "vesk/media/thumbnail_cache.h"
