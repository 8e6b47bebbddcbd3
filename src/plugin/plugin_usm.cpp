/*
 * Sets the credentials to built-in defaults and overlays a host's settings record on them.
 * set_settings always starts from reset, so nothing from an earlier record survives. A numeric
 * field is taken only when it is 0 to 2, and a text field only when it is non-empty; otherwise the
 * default stays. Texts are copied with bounds because a record's field may lack its NUL.
 */
#include "plugin/plugin_usm.h"

#include <cstring>

#include "plugin/field_text.h"

namespace tolv::plugin {

namespace {
// -1 marks that no valid version code has been given.
constexpr std::int32_t kNoVersion = -1;
constexpr const char* kDefaultName = "Kobaltix";
constexpr std::int32_t kDefaultLevel = 2;     // authPriv
constexpr std::int32_t kDefaultAuth = 1;      // HMAC-MD5
constexpr std::int32_t kDefaultPriv = 1;      // DES
// Built-in passphrases, used until a settings record supplies non-empty ones.
constexpr const char* kDefaultAuthPassphrase = "Wq1nRh7jGh5dHp0gSj9j";
constexpr const char* kDefaultPrivPassphrase = "g5QnS7yCa2GsA9gCi0Me";

// Only 0, 1 and 2 are taken. For example, a securityLevel of 3 or -1 leaves the default of 2 in
// place.
bool is_code(std::int32_t value) { return value >= 0 && value <= 2; }

// A non-empty record text replaces the member. The record's field may lack
// its NUL: at most width - 1 bytes are taken.
template <std::size_t Width, std::size_t FieldWidth>
void replace_if_given(char (&member)[Width], const char (&field)[FieldWidth]) {
    // Because the member is at least as wide as the field, a record text of up to FieldWidth - 1
    // bytes is never cut short.
    static_assert(Width >= FieldWidth);
    if (field[0] == '\0') return;
    // Clearing the whole member first means no bytes of the previous value, such as a default
    // passphrase, remain after the new text's NUL.
    std::memset(member, 0, Width);
    // strnlen keeps the read inside the field even when the field has no NUL.
    copy_bounded(member, Width, field, strnlen(field, FieldWidth));
}
}  // namespace

// Apart from the version, every member gets a default. The context name is the only text left
// empty.
void CJOVPluginUSM::reset() {
    version_ = kNoVersion;
    copy_field(security_name_, kDefaultName);
    security_level_ = kDefaultLevel;
    auth_protocol_ = kDefaultAuth;
    priv_protocol_ = kDefaultPriv;
    copy_field(auth_passphrase_, kDefaultAuthPassphrase);
    copy_field(priv_passphrase_, kDefaultPrivPassphrase);
    context_name_[0] = '\0';
}

void CJOVPluginUSM::set_settings(std::int32_t version, JOVUSMSettings settings) {
    // Because of the reset, an empty name in this record falls back to the built-in name, not to
    // whatever an earlier record set.
    reset();
    // An invalid version, for example 5, leaves version_ at -1.
    if (is_code(version)) version_ = version;
    replace_if_given(security_name_, settings.securityName);
    if (is_code(settings.securityLevel)) security_level_ = settings.securityLevel;
    if (is_code(settings.authProtocol)) auth_protocol_ = settings.authProtocol;
    if (is_code(settings.privProtocol)) priv_protocol_ = settings.privProtocol;
    replace_if_given(auth_passphrase_, settings.authPassphrase);
    replace_if_given(priv_passphrase_, settings.privPassphrase);
    replace_if_given(context_name_, settings.contextName);
}

}  // namespace tolv::plugin
