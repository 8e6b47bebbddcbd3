/*
 * Exercises the datagram socket factory and its sockets, first on real loopback sockets and then
 * through FakeNetwork. FakeNetwork is a scripted socket library that counts open sockets and
 * library startups, records sent datagrams, select waits and membership requests, and fails chosen
 * calls with a given error code. The fixture unloads the socket API binding and resets the address
 * resolver before and after each test, so each test starts from a fresh load of the library. A
 * scripted test emplaces network before it opens any socket.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fake_network.h"
#include "log_capture.h"
#include "test_objects.h"
#include "tolvcomm/result_codes.h"
#include "transport/address_resolver.h"
#include "transport/datagram_socket.h"
#include "transport/network_address.h"
#include "transport/socket_api.h"

using namespace tolv;
using tolv::testing::FakeNetwork;
using tolv::testing::LogCapture;
using P = IPmcNetworkAddress;

namespace {
// Uses EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
// On failure the result wraps null, and callers ASSERT on it.
Owned<DataGramSocket> open_socket(P::EProtocol protocol, std::uint16_t port = 0) {
    DataGramSocket* socket = nullptr;
    EXPECT_EQ(pmc_create_datagram_socket(protocol, port, &socket), kOk);
    return Owned<DataGramSocket>(socket);
}

Owned<IPmcNetworkAddress> destination(const char* text, std::uint16_t port) {
    auto address = own(pmc_create_network_address(nullptr));
    address->assign(text, P::Unspecified, port);
    return address;
}

const std::vector<std::uint8_t> kPayload = {0x30, 0x03, 0x02, 0x01, 0x00};

// Every test starts from a fresh binding of the socket library.
class SocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        NPmcSocketAPI::unload();
        pmc_reset_address_resolver();
    }
    void TearDown() override {
        // The fake is destroyed first, then the binding is unloaded.
        network.reset();
        NPmcSocketAPI::unload();
        pmc_reset_address_resolver();
    }
    LogCapture log;
    // Engaged only by the scripted tests.
    std::optional<FakeNetwork> network;
};
}  // namespace

// Real sockets on loopback ---------------------------------------------------------

TEST_F(SocketTest, FactoryRefusesUnknownProtocolsAndNullOut) {
    for (const int protocol : {0, 3, 5}) {
        // Integers the test treats as outside the protocol enum. The out-pointer is prefilled with
        // a non-null value so the check shows that a refusal writes null into it.
        DataGramSocket* socket = reinterpret_cast<DataGramSocket*>(1);
        EXPECT_EQ(pmc_create_datagram_socket(static_cast<P::EProtocol>(protocol), &socket), kErrBadArgument);
        EXPECT_EQ(socket, nullptr);
    }
    EXPECT_EQ(pmc_create_datagram_socket(P::IPv4, nullptr), kErrBadArgument);
}

TEST_F(SocketTest, PortZeroBindsAPortThePlatformChooses) {
    auto socket = open_socket(P::IPv4);
    ASSERT_NE(socket, nullptr);
    // Port 0 lets the platform choose, so any nonzero port passes. The local address reads back as
    // the IPv4 wildcard.
    EXPECT_NE(socket->local_address()->port(), 0);
    EXPECT_STREQ(socket->local_address()->text(), "0.0.0.0");
    EXPECT_EQ(socket->local_address()->protocol(), P::IPv4);
    EXPECT_TRUE(log.contains("Debug, create socket. id:0x"));
}

TEST_F(SocketTest, LoopbackExchangeOverIpv4AndIpv6) {
    for (const auto& [protocol, loopback] : {std::pair{P::IPv4, "127.0.0.1"}, std::pair{P::IPv6, "::1"}}) {
        auto receiver = open_socket(protocol);
        auto sender = open_socket(protocol);
        ASSERT_NE(receiver, nullptr);
        ASSERT_NE(sender, nullptr);
        // The receiver's chosen port is read back so the sender can reach it.
        auto to = destination(loopback, receiver->local_address()->port());
        ASSERT_EQ(sender->send(kPayload.data(), kPayload.size(), to.get()), kOk);

        std::uint8_t buffer[64];
        std::int32_t received = 0;
        IPmcNetworkAddress* from = nullptr;
        // Waits up to 2000 ms. receive creates from and the caller owns it, hence owned_from.
        ASSERT_EQ(receiver->receive(buffer, sizeof buffer, 2000, &received, &from), kOk) << loopback;
        auto owned_from = own(from);
        EXPECT_EQ(received, static_cast<std::int32_t>(kPayload.size()));
        EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + received), kPayload);
        EXPECT_STREQ(from->text(), loopback);
        // The source port equals the sender's bound port, so send goes out from the socket's own
        // binding.
        EXPECT_EQ(from->port(), sender->local_address()->port());
        EXPECT_EQ(from->protocol(), protocol);
    }
    EXPECT_TRUE(log.contains("[DataGramSocket::send] send packet. port:"));
    EXPECT_TRUE(log.contains("[DataGramSocket::receive] receive packet port:"));
}

TEST_F(SocketTest, ReceiveWithTimeZeroTimesOutAtOnce) {
    auto socket = open_socket(P::IPv4);
    std::uint8_t buffer[16];
    std::int32_t received = 0;
    // Prefilled so the check below shows that a timeout resets from to null.
    IPmcNetworkAddress* from = reinterpret_cast<IPmcNetworkAddress*>(1);
    // A wait of 0 returns kErrTimeout at once when nothing is queued.
    EXPECT_EQ(socket->receive(buffer, sizeof buffer, 0, &received, &from), kErrTimeout);
    EXPECT_EQ(from, nullptr);
    EXPECT_TRUE(log.contains("Trace, select API timeout."));
    EXPECT_EQ(socket->receive(nullptr, 1, 0, &received, &from), kErrBadArgument);
    EXPECT_EQ(socket->receive(buffer, 1, 0, nullptr, &from), kErrBadArgument);
    EXPECT_EQ(socket->receive(buffer, 1, 0, &received, nullptr), kErrBadArgument);
}

TEST_F(SocketTest, DatagramLargerThanTheBufferIsAReceiveError) {
    auto receiver = open_socket(P::IPv4);
    auto sender = open_socket(P::IPv4);
    auto to = destination("127.0.0.1", receiver->local_address()->port());
    // 3000 bytes do not fit the 2048-byte buffer, so the first receive is kErrReceive rather than
    // a truncated copy.
    const std::vector<std::uint8_t> large(3000, 0xAB);
    ASSERT_EQ(sender->send(large.data(), large.size(), to.get()), kOk);
    ASSERT_EQ(sender->send(kPayload.data(), kPayload.size(), to.get()), kOk);
    std::uint8_t buffer[2048];
    std::int32_t received = 0;
    IPmcNetworkAddress* from = nullptr;
    EXPECT_EQ(receiver->receive(buffer, sizeof buffer, 2000, &received, &from), kErrReceive);
    EXPECT_TRUE(log.contains("Error, fail recvfrom(). WSAGetLastError()=10040"));
    // The large datagram is gone; the next one arrives whole.
    ASSERT_EQ(receiver->receive(buffer, sizeof buffer, 2000, &received, &from), kOk);
    auto owned_from = own(from);
    EXPECT_EQ(received, static_cast<std::int32_t>(kPayload.size()));
}

TEST_F(SocketTest, UnconvertibleDestinationIsABadArgumentWithoutErrorLine) {
    auto socket = open_socket(P::IPv4);
    auto to = destination("not-an-address", 161);
    EXPECT_EQ(socket->send(kPayload.data(), kPayload.size(), to.get()), kErrBadArgument);
    EXPECT_FALSE(log.contains("Error"));
    EXPECT_EQ(socket->send(nullptr, 1, to.get()), kErrBadArgument);
    EXPECT_EQ(socket->send(kPayload.data(), 1, nullptr), kErrBadArgument);
}

TEST_F(SocketTest, IpxSocketsCannotBeCreatedOnLinux) {
    DataGramSocket* socket = nullptr;
    // On this platform IPX creation is refused at socket(), leaving the out-pointer null.
    EXPECT_EQ(pmc_create_datagram_socket(P::IPX, &socket), kErrSocketCreate);
    EXPECT_EQ(socket, nullptr);
    EXPECT_TRUE(log.contains("Error, fail socket(). WSAGetLastError()=10047"));
}

TEST_F(SocketTest, BroadcastSwitchIsForIpv4AndIpxOnly) {
    auto v6 = open_socket(P::IPv6);
    EXPECT_EQ(v6->set_broadcast(true), kOk);  // nothing to do
    auto v4 = open_socket(P::IPv4);
    EXPECT_EQ(v4->set_broadcast(true), kOk);
    EXPECT_EQ(v4->set_broadcast(false), kOk);
}

// The scripted socket library -----------------------------------------------------

TEST_F(SocketTest, ReleaseClosesTheSocketAndCleansTheLibraryUp) {
    // One socket is opened, so the counts going from 1 to 0 tie the single startup to that
    // socket's release.
    network.emplace();
    {
        auto socket = open_socket(P::IPv4, 5000);
        EXPECT_EQ(socket->local_address()->port(), 5000);
        EXPECT_EQ(network->open_sockets(), 1);
        EXPECT_EQ(network->startups(), 1);
    }
    // Leaving the scope released the socket, which closed it and undid its library startup.
    EXPECT_EQ(network->open_sockets(), 0);
    EXPECT_EQ(network->startups(), 0);
}

TEST_F(SocketTest, AFailedReadBackOfTheBoundAddressIsReportedWhateverTheLogLevel) {
    // Runs once with every level and once with errors only; the getsockname error line must appear
    // under both masks.
    for (const std::uint32_t mask : {log_level::kAll, log_level::kError}) {
        SCOPED_TRACE(mask);
        network.emplace();
        log.clear();
        tolvcomm_log_manager()->get_session("socket", nullptr)->set_level_mask(mask);
        network->fail_getsockname(10022);
        DataGramSocket* socket = nullptr;
        ASSERT_EQ(pmc_create_datagram_socket(P::IPv4, &socket), kOk);  // the open never depends on it
        if (mask == log_level::kError) {
            EXPECT_EQ(socket->local_address(), nullptr);  // reported, not a port 0
        }
        EXPECT_TRUE(log.contains("Error, fail getsockname(). WSAGetLastError()=10022"));
        // The socket comes from the factory as a raw pointer, so each pass releases it by hand.
        socket->release();
    }
}

TEST_F(SocketTest, FailuresOfSocketAndBindReleaseEverything) {
    network.emplace();
    DataGramSocket* socket = nullptr;
    network->fail_socket(10055);
    EXPECT_EQ(pmc_create_datagram_socket(P::IPv4, &socket), kErrSocketCreate);
    EXPECT_TRUE(log.contains("Error, fail socket(). WSAGetLastError()=10055"));
    network->fail_bind(10048);
    // The bind failure comes after a successful socket(), and the zero counts below show that
    // socket was closed as well.
    EXPECT_EQ(pmc_create_datagram_socket(P::IPv4, &socket), kErrBind);
    EXPECT_TRUE(log.contains("Error, fail bind(). WSAGetLastError()=10048"));
    EXPECT_EQ(socket, nullptr);
    EXPECT_EQ(network->open_sockets(), 0);
    EXPECT_EQ(network->startups(), 0);
}

TEST_F(SocketTest, Ipv6NeedsTheProtocolIndependentLibrary) {
    network.emplace(FakeNetwork::Options{.with_addrinfo = false});
    DataGramSocket* socket = nullptr;
    // Besides kErrNotFound, no library startup is left counted.
    EXPECT_EQ(pmc_create_datagram_socket(P::IPv6, &socket), kErrNotFound);
    EXPECT_EQ(network->startups(), 0);
}

TEST_F(SocketTest, LimitedBroadcastConverts) {
    network.emplace();
    auto socket = open_socket(P::IPv4);
    EXPECT_EQ(socket->set_broadcast(true), kOk);
    // broadcast_on reports whether the fake saw the broadcast option set on this handle.
    EXPECT_TRUE(network->broadcast_on(socket->handle()));
    auto to = destination("255.255.255.255", 161);
    EXPECT_EQ(socket->send(kPayload.data(), kPayload.size(), to.get()), kOk);
    ASSERT_EQ(network->sent().size(), 1u);
    // The limited broadcast address reaches the fake unchanged, with its port and payload.
    EXPECT_EQ(network->sent()[0].host, "255.255.255.255");
    EXPECT_EQ(network->sent()[0].port, 161);
    EXPECT_EQ(network->sent()[0].bytes, kPayload);

    // Once setsockopt is made to fail, set_broadcast returns kErrPlatform.
    network->fail_setsockopt(10022);
    EXPECT_EQ(socket->set_broadcast(true), kErrPlatform);
    EXPECT_TRUE(log.contains("Error, fail setsockopt(). can't set broadcast flag. WSAGetLastError()=10022"));
}

TEST_F(SocketTest, ShortSendIsOnlyAWarning) {
    network.emplace();
    auto socket = open_socket(P::IPv4);
    auto to = destination("10.0.0.7", 161);
    // The fake reports only 2 of the 5 bytes as sent. send logs a warning and still returns kOk.
    network->short_send(2);
    EXPECT_EQ(socket->send(kPayload.data(), kPayload.size(), to.get()), kOk);
    EXPECT_TRUE(log.contains("Warn , send(). size of sended bytes is not same that of buffer."));
    // An outright send failure is kErrSend.
    network->fail_send(10065);
    EXPECT_EQ(socket->send(kPayload.data(), kPayload.size(), to.get()), kErrSend);
    EXPECT_TRUE(log.contains("Error, fail send(). WSAGetLastError()=10065"));
}

TEST_F(SocketTest, ReceiveWaitsAsLongAsAskedAndReportsFailures) {
    network.emplace();
    auto socket = open_socket(P::IPv4);
    std::uint8_t buffer[64];
    std::int32_t received = 0;
    IPmcNetworkAddress* from = nullptr;
    // Nothing has arrived, so the 1500 ms wait times out.
    EXPECT_EQ(socket->receive(buffer, sizeof buffer, 1500, &received, &from), kErrTimeout);
    network->arrive("10.0.0.9", 161, kPayload);
    EXPECT_EQ(socket->receive(buffer, sizeof buffer, -1, &received, &from), kOk);
    auto owned_from = own(from);
    EXPECT_STREQ(from->text(), "10.0.0.9");
    // The fake records the wait each select call was given, showing that both 1500 and -1 pass
    // through unchanged.
    EXPECT_EQ(network->select_waits_ms(), (std::vector<int>{1500, -1}));

    network->fail_select(10038);
    // A select failure maps to kErrReceive, the same code as the recvfrom failure below.
    EXPECT_EQ(socket->receive(buffer, sizeof buffer, 100, &received, &from), kErrReceive);
    EXPECT_TRUE(log.contains("Error, fail select(). WSAGetLastError()=10038"));
    network->fail_receive(10054);
    EXPECT_EQ(socket->receive(buffer, sizeof buffer, 100, &received, &from), kErrReceive);
    EXPECT_TRUE(log.contains("Error, fail recvfrom(). WSAGetLastError()=10054"));
}

TEST_F(SocketTest, IpxTrafficThroughTheScriptedLibrary) {
    network.emplace();
    auto socket = open_socket(P::IPX);
    ASSERT_NE(socket, nullptr);
    // IPX addresses are written as network:node in hexadecimal, here all zeros for the local
    // address.
    EXPECT_STREQ(socket->local_address()->text(), "00000000:000000000000");
    EXPECT_EQ(socket->set_broadcast(true), kOk);
    auto to = destination("0000000a:ffffffffffff", 36879);
    EXPECT_EQ(socket->send(kPayload.data(), kPayload.size(), to.get()), kOk);
    EXPECT_EQ(network->sent().at(0).host, "0000000a:ffffffffffff");
    EXPECT_EQ(network->sent().at(0).port, 36879);

    network->arrive("0000000a:00c0ffee0001", 36879, kPayload);
    std::uint8_t buffer[64];
    std::int32_t received = 0;
    IPmcNetworkAddress* from = nullptr;
    ASSERT_EQ(socket->receive(buffer, sizeof buffer, 100, &received, &from), kOk);
    auto owned_from = own(from);
    EXPECT_STREQ(from->text(), "0000000a:00c0ffee0001");
    EXPECT_EQ(from->port(), 36879);
    EXPECT_EQ(from->protocol(), P::IPX);
}

TEST_F(SocketTest, MulticastMembershipRequests) {
    network.emplace();
    auto v6 = open_socket(P::IPv6);
    EXPECT_EQ(v6->join_multicast("ff02::1"), kOk);
    // An IPv6 membership request is 20 bytes: the 16-byte group address followed by a 4-byte
    // interface index.
    std::vector<std::uint8_t> expected(20, 0);
    expected[0] = 0xFF;
    expected[1] = 0x02;
    expected[15] = 0x01;  // then interface index 0
    EXPECT_EQ(network->last_membership(), expected);
    // A text that is not a valid IPv6 address gives kErrBadArgument.
    EXPECT_EQ(v6->join_multicast("ff02:1"), kErrBadArgument);

    auto v4 = open_socket(P::IPv4);
    EXPECT_EQ(v4->join_multicast("239.1.2.3"), kOk);
    // An IPv4 request is 8 bytes: the group followed by the interface address, here all zeros.
    EXPECT_EQ(network->last_membership(), (std::vector<std::uint8_t>{239, 1, 2, 3, 0, 0, 0, 0}));
    // For IPv4, an unconvertible group gives kErrPlatform instead, logged from inet_addr.
    EXPECT_EQ(v4->join_multicast("not-a-group"), kErrPlatform);
    EXPECT_TRUE(log.contains("Error, fail inet_addr(). WSAGetLastError()="));
    network->fail_setsockopt(10049);
    EXPECT_EQ(v4->join_multicast("239.1.2.3"), kErrPlatform);
    EXPECT_TRUE(log.contains("Error, fail setsockopt(). can't set multicast flag. WSAGetLastError()=10049"));

    auto ipx = open_socket(P::IPX);
    // An IPX socket refuses a group with kErrBadArgument.
    EXPECT_EQ(ipx->join_multicast("ff02::1"), kErrBadArgument);
}
