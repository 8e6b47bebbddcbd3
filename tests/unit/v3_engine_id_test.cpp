// The engine ID read from an SNMPv3 header without the security layer: it
// names the engine behind a Report the library could not take.
#include <gtest/gtest.h>

#include <string>

#include "codec_support.h"
#include "snmp/v3_engine_id.h"

using tolv::testing::hex;
using tolv::testing::to_hex;

namespace {
// version 3, msgGlobalData, the USM parameters around `engine` (hex), an
// empty scoped PDU.
std::string v3_message(const std::string& engine) {
    const std::size_t id_length = engine.size() / 2;
    auto byte = [](std::size_t value) {
        static const char* digits = "0123456789ABCDEF";
        return std::string{digits[(value >> 4) & 0xF], digits[value & 0xF]};
    };
    const std::string parameters =
        "3"
        "0" +
        byte(id_length + 14) + "04" + byte(id_length) + engine + "020101 020102 0400 0400 0400";
    const std::string security = "04" + byte(id_length + 16) + parameters;
    const std::string body = "020103 3011 020401020304 020300FFE3 040100 020103" + security + "3000";
    return "30" + byte(id_length + 47 - 5) + body;
}
}  // namespace

TEST(V3EngineId, ReadsTheAuthoritativeEngineIdOrRefuses) {
    const std::string long_engine(66, 'A');  // 33 bytes: more than an engine ID may have
    const struct {
        const char* name;
        std::string message;
        bool readable;
        const char* engine;
    } cases[] = {
        {"a Report", v3_message("8000000001"), true, "8000000001"},
        {"a probe (no engine yet)", v3_message(""), true, ""},
        {"an SNMPv2c message", "300B 020101 0406 7075626C6963", false, ""},
        {"cut inside the parameters", v3_message("8000000001").substr(0, 60), false, ""},
        {"an engine ID too long", v3_message(long_engine), false, ""},
        {"nothing", "", false, ""},
    };
    for (const auto& c : cases) {
        const auto bytes = hex(c.message);
        std::uint8_t engine[32] = {};
        std::size_t length = 99;
        const bool readable = tolv::ber::read_v3_engine_id(bytes.data(), bytes.size(), engine, sizeof engine, &length);
        EXPECT_EQ(readable, c.readable) << c.name;
        if (readable) {
            EXPECT_EQ(to_hex(tolv::testing::Bytes(engine, engine + length)), to_hex(hex(c.engine))) << c.name;
        }
    }
}
