#include "vesk/show/clip_mappings.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"

namespace vesk::show {

namespace {

mapping_manager_link*& clip_mappings_installed()
{
    static mapping_manager_link* installed = nullptr;
    return installed;
}

} // namespace

void mapping_manager_link::set_mappings_state(const std::string&, bool)
{
    VESK_LOG_ONCE(log_level::warning, "show.data",
                  "Input mappings not available: mappings bound to clips stay as they are until the mapping "
                  "manager is installed.");
}

void set_mapping_manager_link(mapping_manager_link* link)
{
    clip_mappings_installed() = link;
}

mapping_manager_link& get_mapping_manager_link()
{
    static mapping_manager_link null_link;
    auto* installed = clip_mappings_installed();
    return installed ? *installed : null_link;
}

std::string clip_mapping_key(int32_t container_id)
{
    return "</cid> " + std::to_string(container_id) + " ";
}

} // namespace vesk::show
