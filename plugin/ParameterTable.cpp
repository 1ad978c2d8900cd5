/*
 * Maps a parameter id string back to its position in kParameters, or -1 when none matches.
 */
#include "plugin/ParameterTable.h"

#include <cstring>

namespace halvane::params
{

int indexOf (const char* parameterId) noexcept
{
    // strcmp on a null pointer is undefined, so a null id is answered before the scan.
    if (parameterId == nullptr)
        return -1;
    for (std::size_t i = 0; i < kParameters.size(); ++i)
        if (std::strcmp (kParameters[i].id, parameterId) == 0)
            return static_cast<int> (i);
    return -1;
}

} // namespace halvane::params
