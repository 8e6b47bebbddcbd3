// The plug-in's SNMP credentials: defaults, and what a host's record changes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin/plugin_usm.h"

using tolv::plugin::CJOVPluginUSM;

namespace {
// Builds a settings record the way a host fills one. Each text is copied with strncpy up to one
// byte short of its field, so the last byte stays zero from value-initialisation and keeps the
// text terminated even when the source is longer. The phrases and context default to empty, which
// the class treats as "keep the default".
JOVUSMSettings record(const char* name, std::int32_t level, std::int32_t auth, std::int32_t priv,
                      const char* auth_phrase = "", const char* priv_phrase = "", const char* context = "") {
    // Value-initialisation zeroes every field, so any code not set below reads 0 and any text
    // reads empty.
    JOVUSMSettings settings{};
    std::strncpy(settings.securityName, name, sizeof settings.securityName - 1);
    settings.securityLevel = level;
    settings.authProtocol = auth;
    settings.privProtocol = priv;
    std::strncpy(settings.authPassphrase, auth_phrase, sizeof settings.authPassphrase - 1);
    std::strncpy(settings.privPassphrase, priv_phrase, sizeof settings.privPassphrase - 1);
    std::strncpy(settings.contextName, context, sizeof settings.contextName - 1);
    return settings;
}
}  // namespace

// Before any set_settings call the version reads -1 and every credential is the built-in default;
// the context name is the one default that is empty.
TEST(PluginUsm, DefaultsUntilAHostLoadsSettings) {
    CJOVPluginUSM usm;
    EXPECT_EQ(usm.get_version(), -1);
    EXPECT_STREQ(usm.get_security_name(), "Kobaltix");
    EXPECT_EQ(usm.get_security_level(), 2);
    EXPECT_EQ(usm.get_auth_protocol(), 1);
    EXPECT_EQ(usm.get_priv_protocol(), 1);
    EXPECT_STREQ(usm.get_auth_passphrase(), "Wq1nRh7jGh5dHp0gSj9j");
    EXPECT_STREQ(usm.get_priv_passphrase(), "g5QnS7yCa2GsA9gCi0Me");
    EXPECT_STREQ(usm.get_context_name(), "");
}

// Each case loads one record into a fresh object. Versions 0 to 2 are kept and others report -1.
// In-range codes replace the defaults, 0 included, as the all-zero case shows. Out-of-range codes
// such as level 3, -1 or a privacy code of 7 leave the default (level 2, protocols 1). An empty
// name keeps the default name.
TEST(PluginUsm, SettingsReplaceOnlyValidCodesAndNonEmptyTexts) {
    const struct {
        const char* what;
        std::int32_t version;
        JOVUSMSettings settings;
        std::int32_t version_kept, level, auth, priv;
        const char* name;
        const char* context;
    } cases[] = {
        {"all zero, as the plain functions load", 0, JOVUSMSettings{}, 0, 0, 0, 0, "Kobaltix", ""},
        {"version out of range", 5, JOVUSMSettings{}, -1, 0, 0, 0, "Kobaltix", ""},
        {"negative version", -3, JOVUSMSettings{}, -1, 0, 0, 0, "Kobaltix", ""},
        {"level 3 keeps the default", 2, record("", 3, 2, 2), 2, 2, 2, 2, "Kobaltix", ""},
        {"codes below range keep the default", 1, record("", -1, -1, 7), 1, 2, 1, 1, "Kobaltix", ""},
        {"a name replaces the default", 2, record("operator", 1, 2, 0, "", "", "ctx"), 2, 1, 2, 0, "operator",
         "ctx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object per case, so no case sees values left behind by the one before it.
        CJOVPluginUSM usm;
        usm.set_settings(c.version, c.settings);
        EXPECT_EQ(usm.get_version(), c.version_kept);
        EXPECT_EQ(usm.get_security_level(), c.level);
        EXPECT_EQ(usm.get_auth_protocol(), c.auth);
        EXPECT_EQ(usm.get_priv_protocol(), c.priv);
        EXPECT_STREQ(usm.get_security_name(), c.name);
        EXPECT_STREQ(usm.get_context_name(), c.context);
    }
}

// The second record has empty texts and zero codes. The default name and default auth phrase come
// back instead of the first record's values, so each load starts from the defaults rather than
// from the previous record.
TEST(PluginUsm, EachLoadStartsFromTheDefaults) {
    CJOVPluginUSM usm;
    usm.set_settings(2, record("first", 1, 2, 2, "auth-phrase-1", "priv-phrase-1", "ctx"));
    EXPECT_STREQ(usm.get_auth_passphrase(), "auth-phrase-1");
    usm.set_settings(2, record("", 0, 0, 0));
    EXPECT_STREQ(usm.get_security_name(), "Kobaltix");
    EXPECT_STREQ(usm.get_auth_passphrase(), "Wq1nRh7jGh5dHp0gSj9j");
    EXPECT_STREQ(usm.get_context_name(), "");
}

// Every byte of both fields is filled, so neither holds a terminator. The getters still return
// exactly 63 and 511 characters, so the copy stops within each field instead of running into the
// next one.
TEST(PluginUsm, TextsWithoutTheirNulStayWithinTheirFields) {
    JOVUSMSettings settings{};
    std::memset(settings.securityName, 'n', sizeof settings.securityName);  // no NUL
    std::memset(settings.contextName, 'c', sizeof settings.contextName);
    CJOVPluginUSM usm;
    usm.set_settings(2, settings);
    EXPECT_EQ(std::string(usm.get_security_name()), std::string(63, 'n'));
    EXPECT_EQ(std::string(usm.get_context_name()), std::string(511, 'c'));
}
