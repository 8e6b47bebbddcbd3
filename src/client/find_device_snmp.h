// IPmcFindDeviceSnmp: the client object that looks for SNMP devices with
// one GetRequest to a broadcast or multicast destination and hands back one
// packet per device that answered. It shares the GetData object's state,
// set_community and init; only the printer plug-in carries it.
#pragma once

#include <cstdint>

#include "client/get_data.h"
#include "tolvcomm/packet.h"
#include "tolvcomm/ptr_list.h"

class IPmcFindDeviceSnmp {
public:
    virtual void release() = 0;
    virtual std::int32_t set_community(const char* community) = 0;
    virtual std::int32_t init(const char* address, IPmcNetworkAddress::EProtocol protocol, std::uint16_t port,
                              std::int32_t version, const char* security_name, std::int32_t security_level,
                              std::int32_t auth_protocol, std::int32_t priv_protocol, const char* auth_passphrase,
                              const char* priv_passphrase, const char* context_name, std::int32_t timeout_ms,
                              std::int32_t retries, std::uint32_t max_message_size) = 0;
    // Adds oid + ".0" without a value.
    virtual std::int32_t add_oid_string(const char* oid) = 0;
    // One GetRequest to the destination; *out receives one packet per
    // device that answered (its address with the answering port, and its
    // answer), empty when nobody did. The caller owns the list.
    virtual std::int32_t send_broad_cast(IPmsSnmpPacketList** out) = 0;
    virtual std::int32_t get_address_protocol(const char* address, IPmcNetworkAddress::EProtocol* protocol) = 0;
    virtual ~IPmcFindDeviceSnmp() = default;
};

class CPmcFindDeviceSnmp final : public IPmcFindDeviceSnmp, public tolv::PooledObject {
public:
    void release() override { delete this; }
    std::int32_t set_community(const char* community) override { return state_.set_community(community); }
    std::int32_t init(const char* address, IPmcNetworkAddress::EProtocol protocol, std::uint16_t port,
                      std::int32_t version, const char* security_name, std::int32_t security_level,
                      std::int32_t auth_protocol, std::int32_t priv_protocol, const char* auth_passphrase,
                      const char* priv_passphrase, const char* context_name, std::int32_t timeout_ms,
                      std::int32_t retries, std::uint32_t max_message_size) override;
    std::int32_t add_oid_string(const char* oid) override { return state_.add_oid_string(oid, true); }
    std::int32_t send_broad_cast(IPmsSnmpPacketList** out) override;
    std::int32_t get_address_protocol(const char* address, IPmcNetworkAddress::EProtocol* protocol) override {
        return state_.get_address_protocol(address, protocol);
    }

private:
    CPmcGetData state_;
};

// A new finder (community "public"); null with -3 without memory.
IPmcFindDeviceSnmp* pmc_create_find_device_snmp(std::int32_t* result);
