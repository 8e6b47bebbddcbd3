// The fleet file: which credentials each printer is read with, what may be
// read on request, and every mistake refused with the file's name and line
// (never with a secret in the message).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "serve/fleet/fleet_file.h"
#include "tool_error.h"

using namespace tolv::tool;

namespace {
const char* const kFleet = R"(# the example of the README
credentials:
  office:
    version: 2c
    community: office-secret
    default: true
    max_bindings: 128
  old:
    version: 1
    community: old-secret
  secure:
    version: 3
    user: monitor
    level: authPriv
    auth_protocol: SHA
    auth_passphrase: "auth-secret"
    priv_protocol: AES
    priv_passphrase: "priv-secret"
    context: printers
printers:
  - address: 192.0.2.10
    credentials: secure
  - address: 192.0.2.11
  - range: 192.0.2.0/24
    credentials: old
  - range: 192.0.2.128/25
    credentials: secure
  - range: 2001:db8::/32
  - address: 2001:DB8::20
    credentials: old
)";

SnmpOptions command_line() {
    SnmpOptions options;
    options.community = "command-line";
    options.timeout_seconds = 3;
    options.any_model = true;
    return options;
}

// Who reads a printer: the set's community, or its v3 user.
std::string who(const SnmpOptions& options) {
    return options.version + " " + (options.version == "3" ? options.security_name : options.community);
}
}  // namespace

TEST(FleetFile, EachPrinterGetsItsSetItsRangesOrTheDefault) {
    const FleetFile fleet = FleetFile::parse(kFleet, "fleet.yml", command_line());
    EXPECT_EQ(fleet.addresses(), (std::vector<std::string>{"192.0.2.10", "192.0.2.11", "2001:db8::20"}));
    const std::pair<const char*, const char*> cases[] = {
        {"192.0.2.10", "3 monitor"},          // its own set, over its range's
        {"192.0.2.11", "2c office-secret"},   // named without a set: the default, not its range's
        {"192.0.2.12", "1 old-secret"},       // found in a range
        {"192.0.2.200", "3 monitor"},         // the narrowest range that holds it
        {"2001:db8::20", "1 old-secret"},
        {"2001:db8::21", "2c office-secret"}, // a range without a set
        {"203.0.113.5", "2c office-secret"},  // elsewhere: the default
    };
    for (const auto& [address, expected] : cases) EXPECT_EQ(who(fleet.options_for(address)), expected) << address;

    const SnmpOptions secure = fleet.options_for("192.0.2.10");
    EXPECT_EQ(secure.security_level, "authPriv");
    EXPECT_EQ(secure.auth_protocol, "SHA");
    EXPECT_EQ(secure.auth_passphrase, "auth-secret");
    EXPECT_EQ(secure.priv_protocol, "AES");
    EXPECT_EQ(secure.priv_passphrase, "priv-secret");
    EXPECT_EQ(secure.context, "printers");
    EXPECT_EQ(secure.timeout_seconds, 3);  // the rest stays the command line's
    EXPECT_TRUE(secure.any_model);
    EXPECT_TRUE(fleet.holds_secret());
    EXPECT_EQ(fleet.options_for("192.0.2.11").max_bindings, 128);  // GetBulk answers of its set
    EXPECT_EQ(fleet.options_for("192.0.2.12").max_bindings, 64);
}

TEST(FleetFile, WithoutADefaultSetTheCommandLineReadsTheRest) {
    const FleetFile fleet = FleetFile::parse("credentials:\n  old: {version: 1, community: old-secret}\n"
                                             "printers:\n  - address: 192.0.2.10\n  - address: 192.0.2.11\n"
                                             "    credentials: old\n",
                                             "fleet.yml", command_line());
    EXPECT_EQ(who(fleet.options_for("192.0.2.10")), "1 command-line");
    EXPECT_EQ(who(fleet.options_for("192.0.2.11")), "1 old-secret");
    EXPECT_EQ(who(FleetFile(command_line()).options_for("192.0.2.10")), "1 command-line");  // no file
    EXPECT_EQ(who(FleetFile::parse("", "empty.yml", command_line()).options_for("192.0.2.10")), "1 command-line");
}

// Quotes that close, with a quote escaped inside, are read as YAML reads them.
TEST(FleetFile, TakesClosedQuotesWithQuotesInside) {
    const FleetFile fleet = FleetFile::parse("credentials:\n  a: {version: 1, community: \"say \\\"hi\\\"\"}\n"
                                             "  b: {version: 1, community: 'it''s'}\n"
                                             "printers:\n  - address: '192.0.2.10'\n    credentials: \"b\"\n",
                                             "fleet.yml", command_line());
    EXPECT_EQ(who(fleet.credential_set("a").value()), "1 say \"hi\"");
    EXPECT_EQ(who(fleet.options_for("192.0.2.10")), "1 it's");
    // A byte order mark, a tag, an apostrophe in a plain scalar and a last
    // "---" with nothing after it.
    const FleetFile marked = FleetFile::parse("\xEF\xBB\xBF" "credentials:\n  a: {version: 1, community: x'y}\n"
                                              "  b: {version: 1, community: !!str \"z\"}\n"
                                              "printers:\n  - address: 192.0.2.10\n    credentials: b\n---\n",
                                              "fleet.yml", command_line());
    EXPECT_EQ(who(marked.credential_set("a").value()), "1 x'y");
    EXPECT_EQ(who(marked.options_for("192.0.2.10")), "1 z");
}

// What a reading on request without the bearer token (/probe) may read, and with what.
TEST(FleetFile, CredentialsForAReadingOnRequest) {
    const FleetFile fleet = FleetFile::parse(kFleet, "fleet.yml", command_line());
    struct Case {
        const char* address;
        const char* auth;
        const char* expected;  // "" none
    };
    const Case cases[] = {
        {"192.0.2.10", "", "3 monitor"},
        {"192.0.2.10", "secure", "3 monitor"},
        {"192.0.2.10", "office", ""},  // another set than the file gives it: never without the token
        {"192.0.2.77", "", "1 old-secret"},
        {"192.0.2.77", "old", "1 old-secret"},
        {"192.0.2.77", "secure", ""},
        {"192.0.2.200", "secure", "3 monitor"},  // the narrowest range's set
        {"192.0.2.200", "old", ""},
        {"2001:db8:1::9", "", "2c office-secret"},
        {"2001:db8:1::9", "office", "2c office-secret"},  // a range without a set: the default's name
        {"192.0.2.10", "nosuchset", ""},
        {"192.0.3.1", "", ""},
        {"192.0.3.1", "office", ""},  // outside the file: never
        {"127.0.0.1", "", ""},
    };
    for (const Case& c : cases) {
        const std::optional<SnmpOptions> options = fleet.credentials_for(c.address, c.auth);
        EXPECT_EQ(options ? who(*options) : "", c.expected) << c.address << " auth=" << c.auth;
    }
    EXPECT_FALSE(FleetFile(command_line()).credentials_for("192.0.2.10"));  // no file: nothing on request
    // A set by its name, for an address a token opens beyond the file.
    EXPECT_EQ(who(*fleet.credential_set("office")), "2c office-secret");
    EXPECT_FALSE(fleet.credential_set("nosuchset"));
}

TEST(FleetFile, RefusesEachMistakeWithItsLine) {
    struct Case {
        const char* text;
        const char* message;  // after "fleet.yml:"
    };
    const Case cases[] = {
        {"printers:\n  - address: 192.0.2.10\n    name: lobby\n",
         "3: unknown key \"name\" in a printer (address, range, credentials)"},
        {"printer:\n  - address: 192.0.2.10\n", "1: unknown key \"printer\" in the fleet file (credentials, printers)"},
        {"printers:\n  - address: 192.0.2.10\n    credentials: nosuch\n",
         "3: no credential set has that name (the file has none)"},
        {"credentials:\n  a: {version: 1, community: x}\nprinters:\n  - address: 192.0.2.10\n    credentials: b\n",
         "5: no credential set has that name (sets: a)"},
        {"printers:\n  - address: 192.0.2.300\n", "2: bad address \"192.0.2.300\""},
        {"printers:\n  - address: printer.example\n", "2: bad address \"printer.example\""},
        {"printers:\n  - range: 192.0.2.0/33\n", "2: bad range \"192.0.2.0/33\": the prefix length must be 0 to 32"},
        {"printers:\n  - range: 192.0.2.1/24\n", "2: bad range \"192.0.2.1/24\""},
        {"printers:\n  - address: 192.0.2.10\n  - address: 192.0.2.010\n", "3: bad address"},
        {"printers:\n  - address: 192.0.2.10\n  - address: 192.0.2.10\n",
         "3: 192.0.2.10 is listed twice (first at line 2)"},
        {"printers:\n  - address: FE80::1\n  - address: fe80::1\n", "3: fe80::1 is listed twice (first at line 2)"},
        {"printers:\n  - address: 192.0.2.10\n    range: 192.0.2.0/24\n", "2: a printer entry has either an address"},
        {"printers:\n  - credentials: office\n", "2: a printer entry has either an address"},
        {"printers:\n  address: 192.0.2.10\n", "2: printers is a list"},
        {"printers:\n  - 192.0.2.10\n", "2: a printer is a mapping"},
        {"credentials:\n  a: {version: 1, community: x, default: true}\n  b: {version: 1, community: y, default: yes}\n",
         "3: \"b\" and \"a\" (line 2) are both the default; at most one set is"},
        {"credentials:\n  a:\n    version: 1\n    community: x\n    default: maybe\n", "5: default is true or false"},
        {"credentials:\n  a:\n    version: 2\n    community: x\n", "3: version must be 1 | 2c | 3"},
        {"credentials:\n  a:\n    community: x\n", "3: the credentials \"a\" need a version"},
        {"credentials:\n  a:\n    version: 2c\n", "3: the credentials \"a\" need a community (version 2c)"},
        {"credentials:\n  a:\n    version: 1\n    community: \"\"\n", "4: \"community\" is empty"},
        {"credentials:\n  a:\n    version: 1\n    community: x\n    user: monitor\n",
         "5: \"user\" is for version 3; version 1 has a community"},
        {"credentials:\n  a:\n    version: 3\n    level: noAuthNoPriv\n", "3: the credentials \"a\" need a user"},
        {"credentials:\n  a:\n    version: 3\n    user: m\n    community: x\n",
         "5: \"community\" is for versions 1 and 2c"},
        {"credentials:\n  a:\n    version: 3\n    user: m\n    level: authNoPriv\n    auth_protocol: SHA\n",
         "3: the credentials \"a\" need auth_passphrase (level authNoPriv)"},
        {"credentials:\n  a:\n    version: 3\n    user: m\n    auth_protocol: SHA\n    auth_passphrase: long-enough\n",
         "5: \"auth_protocol\" is not used at level noAuthNoPriv"},
        {"credentials:\n  a:\n    version: 3\n    user: m\n    level: authNoPriv\n    auth_protocol: SHA\n"
         "    auth_passphrase: long-enough\n    priv_passphrase: long-enough\n",
         "8: \"priv_passphrase\" is not used at level authNoPriv"},
        {"credentials:\n  a:\n    version: 3\n    user: m\n    level: authPriv\n    auth_protocol: SHA\n"
         "    auth_passphrase: long-enough\n    priv_protocol: 3DES\n    priv_passphrase: long-enough\n",
         "8: priv_protocol must be DES | AES"},
        {"credentials:\n  a:\n    version: 3\n    user: m\n    level: authNoPriv\n    auth_protocol: SHA\n"
         "    auth_passphrase: short\n",
         "7: \"auth_passphrase\" needs at least 8 characters"},
        {"credentials:\n  a:\n    version: 3\n    user: m\n    level: AuthPriv\n", "5: level must be noAuthNoPriv | authNoPriv | authPriv"},
        {"credentials:\n  a:\n    version: 1\n    community: x\n    version: 3\n", "5: \"version\" is given twice"},
        {"credentials:\n  a:\n    version: 1\n    community: [x, y]\n", "4: community must be a single value"},
        {"credentials:\n  a:\n    version: 1\n    community: x\n    colour: blue\n", "5: an unknown key in the credentials \"a\" (version, community,"},
        {"credentials:\n  a:\n    version: 1\n    community: x\n    max_bindings: 128\n",
         "5: \"max_bindings\" is for version 2c, which reads with GetBulk"},
        {"credentials:\n  a:\n    version: 2c\n    community: x\n    max_bindings: 300\n",
         "5: max_bindings is a whole number from 1 to 256"},
        {"credentials:\n  a:\n    version: 2c\n    community: x\n    max_bindings: many\n",
         "5: max_bindings is a whole number from 1 to 256"},
        {"printers:\n  - address: 192.0.2.10\n   credentials: x\n", "3: not YAML"},
        {"- 192.0.2.10\n", "1: the fleet file is a mapping"},
        // A broadcast or multicast address would carry the community to every host.
        {"printers:\n  - address: 255.255.255.255\n", "2: bad address \"255.255.255.255\": not the address of one"},
        {"printers:\n  - address: ff02::1\n", "2: bad address \"ff02::1\": not the address of one printer"},
        {"printers:\n  - address: \"192.0.2.10\\0junk\"\n", "2: bad address \"192.0.2.10\\x00junk\""},
        // yaml-cpp would read an open quote to the end, swallowing the entries after it.
        {"credentials:\n  a:\n    version: 1\n    community: \"public\nprinters:\n  - address: 192.0.2.11\n",
         "4: a quote opened here is never closed"},
        {"printers:\n  - address: 192.0.2.10\n  - address: 'it''s\n", "3: a quote opened here is never closed"},
        {"credentials:\n  a:\n    version: 1\n    community: !!str &c \"public\nprinters:\n  - address: 192.0.2.11\n",
         "4: a quote opened here is never closed"},
        {"\xEF\xBB\xBF" "credentials:\n  a:\n    version: 1\n    community: \"public\nprinters:\n  - address: 192.0.2.11\n",
         "4: a quote opened here is never closed"},
        {"printers:\n  - address: 192.0.2.10\n---\nprinters:\n  - address: 192.0.2.11\n",
         "4: a second YAML document; the fleet file is one document"},
        // An IPv4-mapped address is the IPv4 printer.
        {"printers:\n  - address: 192.0.2.10\n  - address: \"::ffff:192.0.2.10\"\n",
         "3: 192.0.2.10 is listed twice (first at line 2)"},
        {"printers:\n  - range: 192.0.2.0/24\n  - range: \"::ffff:192.0.2.0/120\"\n",
         "3: 192.0.2.0/24 is listed twice (first at line 2)"},
        // An alias stands for a whole node: a few lines of them make billions.
        {"credentials:\n  a: &x {version: 1, community: x}\n  b: *x\n", "3: a YAML alias (*NAME); the fleet file takes none"},
        {"a: &a [x, x, x, x, x, x, x, x, x, x]\nb: &b [*a, *a, *a, *a, *a, *a, *a, *a, *a, *a]\n"
         "c: &c [*b, *b, *b, *b, *b, *b, *b, *b, *b, *b]\nd: &d [*c, *c, *c, *c, *c, *c, *c, *c, *c, *c]\n"
         "e: &e [*d, *d, *d, *d, *d, *d, *d, *d, *d, *d]\nf: &f [*e, *e, *e, *e, *e, *e, *e, *e, *e, *e]\n"
         "g: &g [*f, *f, *f, *f, *f, *f, *f, *f, *f, *f]\nh: &h [*g, *g, *g, *g, *g, *g, *g, *g, *g, *g]\n"
         "i: &i [*h, *h, *h, *h, *h, *h, *h, *h, *h, *h]\nprinters: [*i]\n",
         "2: a YAML alias (*NAME)"},
    };
    for (const Case& c : cases) {
        try {
            FleetFile::parse(c.text, "fleet.yml", {});
            ADD_FAILURE() << "accepted:\n" << c.text;
        } catch (const ToolError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("fleet.yml:" + std::string(c.message), 0), 0u) << message << "\n" << c.text;
        }
    }
}

// A mistake next to a secret quotes the key, never the secret.
TEST(FleetFile, ARefusalQuotesNoSecret) {
    const char* const texts[] = {
        ("credentials:\n  a:\n    version: 3\n    user: m\n    level: authNoPriv\n    auth_protocol: SHA\n"
         "    auth_passphrase: sEcReT1\n"),
        "credentials:\n  a:\n    version: 3\n    user: m\n    auth_protocol: SHA\n    auth_passphrase: sEcReT123\n",
        "credentials:\n  a:\n    version: 3\n    user: m\n    community: sEcReT\n",
        "credentials:\n  a:\n    version: 1\n    community: sEcReT\n    level: authPriv\n",
        // A value where a name or a key was meant, or written a line too far left.
        "credentials:\n  a:\n    version: sEcReT\n    community: x\n",
        "credentials:\n  a:\n    version: 1\n    community: x\n    sEcReT: 1\n",
        "credentials:\n  a: {version: 1, community: x, sEcReT}\n",
        "credentials:\n  a:\n    version: 3\n    user: m\n    level: sEcReT\n",
        "credentials:\n  a:\n    version: 3\n    user: m\n    level: authNoPriv\n    auth_protocol: sEcReT\n"
        "    auth_passphrase: long-enough\n",
        "credentials:\n  a: {version: 1, community: x}\nprinters:\n  - address: 192.0.2.1\n    credentials: sEcReT\n",
    };
    for (const char* text : texts) {
        try {
            FleetFile::parse(text, "fleet.yml", {});
            ADD_FAILURE() << "accepted:\n" << text;
        } catch (const ToolError& error) {
            EXPECT_EQ(std::string(error.what()).find("sEcReT"), std::string::npos) << error.what();
        }
    }
}

// A credential set's name is the administrator's text, quoted in refusals
// that reach the reload log: a line break or a line separator in it is
// escaped, so it cannot start a line of its own there.
TEST(FleetFile, ARefusalEscapesASetsName) {
    const char* const texts[] = {
        "credentials:\n  \"a\\nrefused 10.0.0.1: forged\": {community: x}\n",
        "credentials:\n  \"a\\u2028forged\": {community: x}\n",
        "credentials:\n  \"a\\u2029b\": {version: 1, community: x, default: true}\n"
        "  \"c\\rd\": {version: 1, community: y, default: true}\n",
        "credentials:\n  \"a\\x85b\": {version: 1, community: x}\nprinters:\n  - address: 192.0.2.1\n"
        "    credentials: other\n",
    };
    for (const char* text : texts) {
        try {
            FleetFile::parse(text, "fleet.yml", {});
            ADD_FAILURE() << "accepted:\n" << text;
        } catch (const ToolError& error) {
            const std::string message = error.what();
            for (const char* breaking : {"\n", "\r", "\u2028", "\u2029", "\xC2\x85"}) {
                EXPECT_EQ(message.find(breaking), std::string::npos) << message;
            }
        }
    }
}

// As ssh with a private key: the file holds secrets and says where they go,
// so it is refused when others may read it, or change it (another owner
// than the server's user or root); it is opened once, so a FIFO in its
// place does not hold the server.
TEST(FleetFile, RefusesAFileOthersMayReadOrChange) {
    char folder[] = "/tmp/fleet-file-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string secret = std::string(folder) + "/secret.yml", open = std::string(folder) + "/open.yml";
    std::ofstream(secret) << kFleet;
    std::ofstream(open) << "printers:\n  - range: 192.0.2.0/24\n";
    struct Case {
        const std::string& path;
        mode_t mode;
        uid_t owner;  // 65534: another user (nobody)
        const char* refusal;  // "" taken
    };
    const uid_t self = geteuid();
    const Case cases[] = {
        {secret, 0600, self, ""},
        {secret, 0400, self, ""},
        {secret, 0640, self, "its group or others have access to it (mode 0640); let only its owner read it: chmod 600"},
        {secret, 0604, self, "its group or others have access to it (mode 0604)"},
        {secret, 0620, self, "its group or others have access to it (mode 0620)"},
        {open, 0644, self, "its group or others have access to it (mode 0644)"},  // no secret, yet where they go
        {secret, 0600, 65534, "owned by "},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(chmod(c.path.c_str(), c.mode), 0);
        if (chown(c.path.c_str(), c.owner, static_cast<gid_t>(-1)) != 0) {
            std::cout << "not root: the case of another owner is left out\n";
            continue;
        }
        try {
            FleetFile::load(c.path, {});
            EXPECT_EQ(std::string(c.refusal), "") << c.path << " " << std::oct << c.mode;
        } catch (const ToolError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("the fleet file " + c.path + ": " + c.refusal, 0), 0u)
                << error.what();
            EXPECT_NE(std::string(c.refusal), "") << error.what();
        }
        ASSERT_EQ(chown(c.path.c_str(), self, static_cast<gid_t>(-1)), 0);
    }
    const std::string fifo = std::string(folder) + "/fifo.yml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(FleetFile::load(fifo, {}), ToolError);
    try {  // the system's reason, said
        FleetFile::load(std::string(folder) + "/none.yml", {});
        ADD_FAILURE() << "a missing file was taken";
    } catch (const ToolError& error) {
        EXPECT_EQ(std::string(error.what()), "the fleet file " + std::string(folder) +
                                                 "/none.yml: cannot be read: No such file or directory");
    }
    EXPECT_THROW(FleetFile::load(folder, {}), ToolError);  // a folder is no empty fleet
    std::remove(fifo.c_str());
    std::remove(secret.c_str());
    std::remove(open.c_str());
    rmdir(folder);
}

// An emptied file (a failed copy, a truncating editor) is refused, never
// taken as a fleet of no printers.
TEST(FleetFile, AFileThatHoldsNothingIsRefused) {
    char folder[] = "/tmp/fleet-file-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/fleet.yml";
    for (const char* text : {"", "\n\n", "# all printers moved\n", "credentials:\nprinters:\n",
                             "credentials: {}\nprinters: []\n", "---\n"}) {
        std::ofstream(path) << text;
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        try {
            FleetFile::load(path, {});
            ADD_FAILURE() << "taken: \"" << text << "\"";
        } catch (const ToolError& error) {
            EXPECT_EQ(std::string(error.what()), path + ": the fleet file is empty (no credentials, no printers)");
        }
    }
    std::remove(path.c_str());
    rmdir(folder);
}
