// Binds the option object of the installed plug-in to a printer and prints
// a few of its options; exits non-zero when anything fails.
//
//   consumer ADDRESS
#include <tolvprobe/option.h>

#include <cstdio>
#include <cstring>

namespace {
// Community SNMPv1: the host's own credentials object.
class Community final : public IJOVPluginUSM {
public:
    void set_settings(std::int32_t, JOVUSMSettings) override {}
    void destroy() override {}
    std::int32_t get_version() override { return 0; }
    const char* get_security_name() override { return ""; }
    std::int32_t get_security_level() override { return 0; }
    std::int32_t get_auth_protocol() override { return 0; }
    std::int32_t get_priv_protocol() override { return 0; }
    const char* get_auth_passphrase() override { return ""; }
    const char* get_priv_passphrase() override { return ""; }
    const char* get_context_name() override { return ""; }
};

// The consumer's own option class, derived from the exported one.
class Option final : public CJOVLumoNXAIOOption {
public:
    bool has_scanner() const { return has_device_index(102); }
};
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Community usm;
    Option option;
    if (const std::int32_t code = option.Init(IPmcNetworkAddress::IPv4, argv[1], &usm, 2000, 1, 0); code != 0) {
        std::fprintf(stderr, "Init: %d\n", code);
        return 1;
    }
    if (const std::int32_t code = option.refresh_options(); code != 0) {
        std::fprintf(stderr, "refresh_options: %d\n", code);
        return 1;
    }
    const char* name = nullptr;
    std::int32_t trays = 0;
    bool duplex = false;
    if (option.get_option("SysName", &name, 0) != 0 || option.get_option("NumberOfInputTray", &trays, 0) != 0 ||
        option.get_option("DuplexModule", &duplex, 0) != 0) {
        return 1;
    }
    CJOVLumoNXAIOOption copy(option);
    const char* copied = nullptr;
    copy.get_option("SysName", &copied, 0);
    std::printf("SysName=%s NumberOfInputTray=%d DuplexModule=%d Scanner=%d copy=%s\n", name, trays, duplex,
                option.has_scanner(), copied);
    return std::strcmp(name, copied) == 0 ? 0 : 1;
}
