// CJOVPluginUSM: the plug-in's one set of SNMP credentials, with built-in
// defaults until a host's settings record is loaded.
#pragma once

#include "tolvprobe/option.h"

namespace tolv::plugin {

// Holds one set of SNMP credentials in fixed arrays whose widths match the settings record's
// fields. Its getters return pointers into the object itself, so a later set_settings rewrites in
// place the texts those pointers show. The object frees itself through destroy, which UsmDestroyer
// calls.
class CJOVPluginUSM final : public IJOVPluginUSM {
public:
    // Taking each width from the record's own field is what lets replace_if_given's static_assert
    // hold.
    static constexpr std::size_t kNameWidth = sizeof(JOVUSMSettings::securityName);
    static constexpr std::size_t kPassphraseWidth = sizeof(JOVUSMSettings::authPassphrase);
    static constexpr std::size_t kContextWidth = sizeof(JOVUSMSettings::contextName);

    // A fresh object already carries the defaults, so it is usable before any record is loaded.
    CJOVPluginUSM() { reset(); }

    void set_settings(std::int32_t version, JOVUSMSettings settings) override;
    // delete this requires that the object was created with new, as make_context does.
    void destroy() override { delete this; }
    std::int32_t get_version() override { return version_; }
    const char* get_security_name() override { return security_name_; }
    std::int32_t get_security_level() override { return security_level_; }
    std::int32_t get_auth_protocol() override { return auth_protocol_; }
    std::int32_t get_priv_protocol() override { return priv_protocol_; }
    const char* get_auth_passphrase() override { return auth_passphrase_; }
    const char* get_priv_passphrase() override { return priv_passphrase_; }
    const char* get_context_name() override { return context_name_; }

private:
    void reset();

    // Holds -1 until set_settings receives a version code from 0 to 2.
    std::int32_t version_;
    char security_name_[kNameWidth];
    std::int32_t security_level_;
    std::int32_t auth_protocol_;
    std::int32_t priv_protocol_;
    char auth_passphrase_[kPassphraseWidth];
    char priv_passphrase_[kPassphraseWidth];
    char context_name_[kContextWidth];
};

}  // namespace tolv::plugin
