#include "vesk/gl/ui/vglui/item_factory.h"

#include "vesk/gl/ui/vglui/custom_item.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <map>
#include <mutex>

namespace vesk::vglui {

namespace item_factory_detail {

struct registry {
    std::mutex mutex;
    std::map<std::string, item_creator> creators;
};

registry& creators()
{
    static registry table;
    return table;
}

} // namespace item_factory_detail

void register_item_creator(const std::string& root_tag, item_creator creator)
{
    auto& table = item_factory_detail::creators();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.creators[root_tag] = std::move(creator);
}

item* create_item_for_tag(const std::string& root_tag)
{
    {
        auto& table = item_factory_detail::creators();
        std::lock_guard<std::mutex> lock(table.mutex);
        const auto found = table.creators.find(root_tag);
        if (found != table.creators.end() && found->second)
            return found->second();
    }
    // A plain container is read back as a widget.
    if (root_tag == "<widget>" || root_tag == "<container>")
        return new widget("", invalid_id, true, false, true, {0, 0});
    // A plain item block: the custom item writes exactly that block.
    if (root_tag == "<item>")
        return new custom_item("", invalid_id);
    return nullptr;
}

} // namespace vesk::vglui
