// CJOVPluginContext: what one handle of the plug-in API stands for: the
// communities, the finder, the credentials, and the bound device's option
// and status objects.
#pragma once

#include <memory>

#include "plugin/device_finder.h"
#include "plugin/device_status.h"
#include "plugin/plugin_usm.h"
#include "tolvprobe/option.h"

namespace tolv::plugin {

struct OptionDestroyer {
    void operator()(IJOVDevCommOption* option) const { option->destroy(); }
};
struct UsmDestroyer {
    void operator()(IJOVPluginUSM* usm) const { usm->destroy(); }
};

struct CJOVPluginContext {
    static constexpr std::size_t kCommunityWidth = 256;

    std::unique_ptr<CJOVLumoNXAIOOption, OptionDestroyer> option;
    std::unique_ptr<CJOVDeviceFinder> finder;
    char find_community[kCommunityWidth] = "";
    char read_community[kCommunityWidth] = "";
    char write_community[kCommunityWidth] = "";
    std::unique_ptr<CJOVDeviceStatus> status;
    std::unique_ptr<CJOVPluginUSM, UsmDestroyer> usm;
    // The credentials as they were when the device was bound: the device
    // objects read their texts through pointers, so a later discovery or
    // setting must not change the user of a bound device.
    std::unique_ptr<CJOVPluginUSM, UsmDestroyer> device_usm;
};

// Handles: a context made by JOVInit is known until JOVUnInit, so a null,
// stale or made-up handle is refused instead of followed.
CJOVPluginContext* make_context();
CJOVPluginContext* context_of(void* handle);
void end_context(void* handle);

}  // namespace tolv::plugin
