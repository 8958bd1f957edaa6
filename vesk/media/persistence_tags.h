#pragma once

// Tag names of the media system preferences in the project file. Changing one makes older projects lose
// the setting: never rename them (the spellings, "prefered" included, are those of the stored files).

namespace vesk::media::persistence {

inline constexpr const char* node_tag = "media_system_preferences";
inline constexpr const char* md_tag = "monitored_directory";
inline constexpr const char* ibd_tag = "import_base_directory";
inline constexpr const char* pid_tag = "prefered_import_directory";
inline constexpr const char* td_tag = "tmp_directory";
inline constexpr const char* ise_tag = "image_sequence_enabled";
inline constexpr const char* plm_tag = "prefer_latest_media";
inline constexpr const char* pm_tag = "preferred_media";
inline constexpr const char* nal3dm_tag = "no_auto_load_3d_models"; // older files; read only
inline constexpr const char* al3dm_tag = "auto_load_3d_models";
inline constexpr const char* ac_tag = "auto_convert";
inline constexpr const char* flc_tag = "force_legacy_conversion";
inline constexpr const char* mpc_tag = "mp4_pre_convert"; // read only
inline constexpr const char* ad_tag = "auto_delete";
inline constexpr const char* cp_tag = "conversion_parameters";
inline constexpr const char* soi_tag = "split_obj_id";
inline constexpr const char* wfp_tag = "watch_folder_parameters";
inline constexpr const char* ip_addr_ex_tag = "ip_addr_ex";

} // namespace vesk::media::persistence
