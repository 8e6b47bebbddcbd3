// Each operation runs once for every allocation it makes, with exactly
// that allocation failing: it must answer -3 (or null with -3), leave the
// objects it was given usable, and leak nothing (the sanitizer build checks).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include <functional>

#include "common/allocation.h"
#include "agent_double.h"
#include "common/byte_string.h"
#include "fake_network.h"
#include "session/request_session.h"
#include "log/log_manager.h"
#include "test_objects.h"
#include "snmp/packet.h"
#include "snmp/pdu.h"
#include "snmp/target.h"
#include "snmp/value_factory.h"
#include "tolvcomm/result_codes.h"
#include "transport/network_address.h"

using namespace tolv;

namespace {
// Scopes one injected failure: the constructor lets `successes` allocations through and fails the
// next, and the destructor passes -1 to disarm it. Every test closes this scope before checking or
// releasing, so only the operation under test meets the failure.
class Armed {
public:
    explicit Armed(long successes) { fault_injection::fail_allocation_after(successes); }
    ~Armed() { fault_injection::fail_allocation_after(-1); }
};

// Runs `attempt(n)` for n = 0, 1, ... until it reports success.
void sweep(const char* what, const std::function<bool(long)>& attempt) {
    // When n reaches the number of allocations the operation makes, none fails and attempt reports
    // success. An operation making 200 or more never gets there, and the sweep records a failure.
    for (long n = 0; n < 200; ++n) {
        if (attempt(n)) return;
    }
    ADD_FAILURE() << what << " never succeeded";
}

// A trap with a timestamp, a trap OID and four bindings, giving clone and packet clone many
// allocations to fail one at a time.
Owned<IPmsPdu> sample_trap() {
    auto pdu = own(pms_create_pdu(nullptr));
    pdu->set_type(pms_pdu_type::kTrap);
    IPmsValue* ticks = pms_create_value(pms_tag::kTimeTicks, nullptr);
    pdu->set_timestamp(ticks);
    pdu->set_trap_oid(pms_create_value_from_text("1.3.6.1.4.1.9.0.7", pms_tag::kObjectIdentifier, nullptr));
    for (int i = 0; i < 4; ++i) {
        pdu->add(pms_create_oid_from_text("1.3.6.1.2.1.1.1.0", nullptr),
                 pms_create_value_from_text("text", pms_tag::kOctetString, nullptr));
    }
    return pdu;
}
}  // namespace

TEST(AllocationFailure, ValueFactories) {
    for (const std::int32_t tag : {pms_tag::kInteger, pms_tag::kOctetString, pms_tag::kObjectIdentifier,
                                   pms_tag::kIpAddress, pms_tag::kCounter64, pms_tag::kNoSuchObject}) {
        sweep("pms_create_value_from_text", [tag](long n) {
            // Starts at 1, which neither accepted code matches, so a null value that leaves the
            // result unwritten fails the check.
            std::int32_t result = 1;
            IPmsValue* value = nullptr;
            {
                Armed armed(n);
                // Dotted text only for kIpAddress; every other tag gets "12".
                value = pms_create_value_from_text(tag == pms_tag::kIpAddress ? "1.2.3.4" : "12", tag, &result);
            }
            if (value == nullptr) {
                EXPECT_TRUE(result == kErrNoMemory || result == kErrNotSupported) << result;
                // kErrNotSupported ends the sweep, since more allocations would not change it;
                // kErrNoMemory goes on to the next n.
                return result == kErrNotSupported;
            }
            value->release();
            return true;
        });
    }
}

TEST(AllocationFailure, OidOperations) {
    sweep("oid append and split", [](long n) {
        auto oid = own(pms_create_oid_from_text("1.3.6.1.2.1", nullptr));
        std::int32_t result = kOk;
        {
            Armed armed(n);
            // split_front runs only if the append worked, so one sweep walks the allocations of
            // both steps in order. The result checked comes from whichever step failed.
            result = oid->append("25.3.2.1.5.1234567890.1234567890.1234567890");
            if (result == kOk) {
                IPmsOid* front = oid->split_front(3, &result);
                if (front != nullptr) front->release();
            }
        }
        EXPECT_TRUE(result == kOk || result == kErrNoMemory) << result;
        return result == kOk;
    });
    sweep("oid index", [](long n) {
        auto oid = own(pms_create_oid_from_text("1.3", nullptr));
        std::int32_t result = kOk;
        IPmsValue* value = nullptr;
        {
            Armed armed(n);
            result = oid->append_index("abcdef", pms_tag::kOctetString, 0);
            // The popped value is released after the guard is gone, so its release meets no
            // injected failure.
            if (result == kOk) value = oid->pop_index(pms_tag::kObjectIdentifier, &result, 1, 3);
        }
        if (value != nullptr) value->release();
        EXPECT_TRUE(result == kOk || result == kErrNoMemory) << result;
        return result == kOk;
    });
}

TEST(AllocationFailure, PduCloneAndCopy) {
    auto source = sample_trap();
    sweep("pdu clone", [&](long n) {
        std::int32_t result = 1;
        IPmsPdu* copy = nullptr;
        {
            Armed armed(n);
            copy = source->clone(&result);
        }
        if (copy == nullptr) {
            // Null with kErrNoMemory is the only failure accepted; returning false moves on to the
            // next n.
            EXPECT_EQ(result, kErrNoMemory);
            return false;
        }
        // The same source serves every attempt, so a failed clone that disturbed it would show as
        // a mismatch here.
        EXPECT_TRUE(copy->equals(source.get()));
        copy->release();
        return true;
    });
    sweep("pdu add", [](long n) {
        auto pdu = own(pms_create_pdu(nullptr));
        IPmsOid* oid = pms_create_oid_from_text("1.3", nullptr);
        std::int32_t result = kOk;
        {
            Armed armed(n);
            result = pdu->add(oid, nullptr);
        }
        if (result != kOk) {
            EXPECT_EQ(result, kErrNoMemory);
            oid->release();  // a failed add leaves the OID with the caller
            return false;
        }
        // On success the PDU holds the OID and frees it with itself; only a failed add hands it
        // back.
        return true;
    });
}

TEST(AllocationFailure, TargetsPacketsAndLists) {
    auto address = own(pmc_create_network_address(nullptr));
    address->assign("10.0.0.1", IPmcNetworkAddress::IPv4, 161);
    auto packet = own(pms_create_packet(nullptr));
    auto* target = pms_create_usm_target(nullptr);
    target->set_address(address.get());
    target->set_security_name("user");
    target->set_auth_passphrase("phrase one");
    // The length is given because the second octet is zero, where a NUL-terminated read would
    // stop.
    target->set_engine_id("\x80\x00", 2);
    packet->set_target(target);
    packet->set_pdu(sample_trap().release());
    sweep("packet clone", [&](long n) {
        std::int32_t result = 1;
        IPmsSnmpPacket* copy = nullptr;
        {
            Armed armed(n);
            copy = packet->clone(&result);
        }
        if (copy == nullptr) {
            // A network address that cannot be copied reports -2.
            EXPECT_TRUE(result == kErrNoMemory || result == kErrBadArgument) << result;
            return false;
        }
        // As with the PDU clone, a copy that succeeds must match the original.
        EXPECT_TRUE(copy->equals(packet.get()));
        copy->release();
        return true;
    });
    sweep("list add", [](long n) {
        auto list = own(pms_create_pdu_list(nullptr));
        IPmsPdu* pdu = pms_create_pdu(nullptr);
        std::int32_t result = kOk;
        {
            Armed armed(n);
            result = list->add_tail(pdu);
        }
        if (result != kOk) {
            EXPECT_EQ(result, kErrNoMemory);
            // A failed add_tail leaves the PDU with the caller, who releases it; on success the
            // list owns it.
            pdu->release();
            return false;
        }
        return true;
    });
}

TEST(AllocationFailure, ByteStringKeepsOldContent) {
    auto text = own(pmc_create_byte_string("old", 3, nullptr));
    {
        // Armed(0) fails the very first allocation, so both set and append fail at once and must
        // leave "old" as it was.
        Armed armed(0);
        EXPECT_EQ(text->set("new"), kErrNoMemory);
    }
    EXPECT_TRUE(text->equals("old"));
    {
        Armed armed(0);
        EXPECT_EQ(text->append("er"), kErrNoMemory);
    }
    EXPECT_TRUE(text->equals("old"));
}

TEST(AllocationFailure, LogSessionCreation) {
    ILogManager* manager = log::log_manager();
    int attempt = 0;
    sweep("get_session", [&](long n) {
        // A new name each attempt, so no attempt can meet a session that an earlier one made.
        const std::string name = "alloc-" + std::to_string(attempt++);
        std::int32_t result = 1;
        ILogSession* session = nullptr;
        {
            Armed armed(n);
            session = manager->get_session(name.c_str(), &result);
        }
        if (result != kOk) {
            EXPECT_EQ(result, kErrNoMemory);
            // A failed get_session still returns a session, named null_session, rather than null;
            // the test calls it without a check.
            EXPECT_STREQ(session->get_name(), "null_session");
            return false;
        }
        return true;
    });
}

TEST(ThreadReceiveBuffer, GrowsToTheLargestSizeAskedFor) {
    // ASSERT_ inside the lambda returns only from the lambda, ending the thread's checks early,
    // and join still runs.
    std::thread([] {
        auto* small = static_cast<std::uint8_t*>(tolv::thread_receive_buffer(16));
        ASSERT_NE(small, nullptr);
        std::memset(small, 1, 16);
        // A second caller asking for more gets all of it (the sanitizer build
        // sees any write past the buffer).
        auto* large = static_cast<std::uint8_t*>(tolv::thread_receive_buffer(100000));
        ASSERT_NE(large, nullptr);
        std::memset(large, 2, 100000);
        EXPECT_EQ(tolv::thread_receive_buffer(64), large);  // a smaller request keeps the large buffer
    }).join();
}

TEST(AllocationFailure, ASplitRequestThatFailsGivesEveryBindingBack) {
    tolv::testing::FakeNetwork network;
    // Each request's own bindings come back from the host and port it went to.
    network.answer_with([](const tolv::testing::Datagram& sent) {
        const auto request = tolv::testing::read_request(sent.bytes);
        return std::vector<tolv::testing::Datagram>{
            {sent.host, sent.port, tolv::testing::response_to(request, tolv::testing::echo(request))}};
    });
    auto target = own(tolv::testing::community_target(pms_version::kV1, "public", 300));
    auto address = own(pmc_create_network_address(nullptr));
    address->set_text("10.0.0.7");
    address->set_port(161);
    target->set_address(address.get());
    target->set_timeout(100);
    sweep("a split request", [&](long n) {
        auto pdu = own(pms_create_pdu(nullptr));
        pdu->set_type(pms_pdu_type::kGetRequest);
        for (int i = 0; i < 12; ++i) {
            // Twelve long OIDs whose last arc is their index 0..11, which the check below reads
            // back to prove order.
            pdu->add(pms_create_oid_from_text(("1.3.6.1.4.1.46712.1.2.3.4.5.6.7.8." + std::to_string(i)).c_str(),
                                              nullptr),
                     nullptr);
        }
        auto session = own(pms_create_request_session(nullptr));
        std::int32_t result = kOk;
        {
            Armed armed(n);
            // Only the send is armed; building the request and the session above runs without
            // injected failures.
            result = session->send_sync(pdu.get(), target.get());
        }
        // Whatever failed, the request keeps its twelve bindings in order.
        EXPECT_EQ(pdu->get_bindings()->get_count(), 12u) << "allocation " << n << ", result " << result;
        for (std::uint32_t i = 0; i < pdu->get_bindings()->get_count(); ++i) {
            const std::string oid = text_of(pdu->get_bindings()->get(i)->get_oid());
            // Compares each binding's last arc with its position, so a binding lost, duplicated or
            // moved would fail.
            EXPECT_EQ(oid.substr(oid.rfind('.') + 1), std::to_string(i)) << "allocation " << n;
        }
        // The sweep stops at the first n where the whole split request goes through; every smaller
        // n checked the bindings after a failure.
        return result == kOk;
    });
}
