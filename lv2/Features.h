#pragma once

#include <lv2/core/lv2.h>

#include <cstring>

namespace lv2port
{

/** The data of the host feature with the given URI, or null when the host does not offer it. */
inline void* featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

} // namespace lv2port
