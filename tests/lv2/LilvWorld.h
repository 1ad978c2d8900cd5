#pragma once

// The built LV2 bundle through lilv, the library LV2 hosts use: a world that sees only the build's
// bundle and the system's LV2 vocabularies, the plug-in found in it, and a URID map. For the tests
// in this folder.

#include "plugin/lv2/Lv2Ports.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvane::test
{

/** Owns what a lilv call returned, freeing it with the matching function. */
template <typename T, void (*release) (T*)>
class Owned
{
public:
    explicit Owned (T* owned) : pointer (owned) {}
    ~Owned() { release (pointer); }
    Owned (const Owned&) = delete;
    Owned& operator= (const Owned&) = delete;
    const T* get() const { return pointer; }

private:
    T* pointer;
};

using Node = Owned<LilvNode, lilv_node_free>;
using Nodes = Owned<LilvNodes, lilv_nodes_free>;     // lilv's collections are all of one C type:
using Uis = Owned<LilvUIs, lilv_uis_free>;           // the alias names which free function applies

class LilvHost
{
public:
    LilvHost() : lilvWorld (lilv_world_new())
    {
        // Only this build's bundle (not one installed in the user's ~/.lv2) and the vocabularies.
        const std::string path = std::string (HALVANE_LV2_BUNDLE) + "/..:/usr/lib/lv2:/usr/local/lib/lv2";
        LilvNode* pathNode = lilv_new_string (lilvWorld, path.c_str());
        lilv_world_set_option (lilvWorld, LILV_OPTION_LV2_PATH, pathNode);
        lilv_node_free (pathNode);
        lilv_world_load_all (lilvWorld);

        const LilvPlugins* all = lilv_world_get_all_plugins (lilvWorld);
        lilvPlugin = lilv_plugins_get_by_uri (all, uri (halvane::lv2::kPluginUri));
        if (lilvPlugin == nullptr)
            throw std::runtime_error ("no LV2 plug-in " + std::string (halvane::lv2::kPluginUri) + " in " HALVANE_LV2_BUNDLE);

        uridMap.handle = this;
        uridMap.map = [] (LV2_URID_Map_Handle h, const char* u) { return static_cast<LilvHost*> (h)->mapUri (u); };
        uridUnmap.handle = this;
        uridUnmap.unmap = [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<LilvHost*> (h)->unmapUri (id); };
    }

    ~LilvHost()
    {
        for (auto* n : uriNodes)
            lilv_node_free (n);
        lilv_world_free (lilvWorld);
    }

    LilvHost (const LilvHost&) = delete;
    LilvHost& operator= (const LilvHost&) = delete;

    ::LilvWorld* world() const { return lilvWorld; }
    const LilvPlugin* plugin() const { return lilvPlugin; }
    LV2_URID_Map* map() { return &uridMap; }
    LV2_URID_Unmap* unmap() { return &uridUnmap; }

    /** A URI node that lives as long as the world. */
    const LilvNode* uri (const char* u)
    {
        uriNodes.push_back (lilv_new_uri (lilvWorld, u));
        return uriNodes.back();
    }

    static std::string text (const LilvNode* n) { return n != nullptr ? lilv_node_as_string (n) : ""; }

    /** Calls fn with each port value a state (or preset) holds. */
    static void forEachPortValue (const LilvState* state, const std::function<void (const char*, float)>& fn)
    {
        lilv_state_emit_port_values (
            state,
            [] (const char* symbol, void* user, const void* value, uint32_t size, uint32_t)
            {
                if (size == sizeof (float))
                    (*static_cast<const std::function<void (const char*, float)>*> (user)) (symbol, *static_cast<const float*> (value));
            },
            const_cast<std::function<void (const char*, float)>*> (&fn));
    }

    LV2_URID mapUri (const char* u)
    {
        const auto found = urids.find (u);
        if (found != urids.end())
            return found->second;
        uriList.emplace_back (u);
        return urids[u] = static_cast<LV2_URID> (uriList.size());
    }

    const char* unmapUri (LV2_URID id) const
    {
        return id >= 1 && id <= uriList.size() ? uriList[id - 1].c_str() : nullptr;
    }

private:
    ::LilvWorld* lilvWorld;
    const LilvPlugin* lilvPlugin = nullptr;
    std::vector<LilvNode*> uriNodes;
    std::map<std::string, LV2_URID> urids;
    std::deque<std::string> uriList;   // unmap hands out pointers into these: never moved
    LV2_URID_Map uridMap {};
    LV2_URID_Unmap uridUnmap {};
};

} // namespace halvane::test
