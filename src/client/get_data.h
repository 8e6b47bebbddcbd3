// CPmcGetData: the GetData client object. It owns one PDU (the request
// bindings, replaced by the answer after each exchange), a target and an
// address, and makes a new dispatcher for every request.
#pragma once

#include <string>

#include "common/allocation.h"
#include "tolvcomm/get_data.h"
#include "tolvcomm/pdu.h"
#include "tolvcomm/target.h"

namespace tolv {
class CPmcSubtreeRecord;
}

class CPmcGetData final : public IPmcGetData, public tolv::PooledObject {
public:
    CPmcGetData();
    ~CPmcGetData() override;
    CPmcGetData(const CPmcGetData&) = delete;
    CPmcGetData& operator=(const CPmcGetData&) = delete;

    void release() override { delete this; }
    std::int32_t set_community(const char* community) override;
    std::int32_t init(const char* address, IPmcNetworkAddress::EProtocol protocol, std::uint16_t port,
                      std::int32_t version, const char* security_name, std::int32_t security_level,
                      std::int32_t auth_protocol, std::int32_t priv_protocol, const char* auth_passphrase,
                      const char* priv_passphrase, const char* context_name, std::int32_t timeout_ms,
                      std::int32_t retries, std::uint32_t max_message_size) override;
    std::int32_t add_oid_string(const char* oid, bool add_instance_zero) override;
    std::int32_t add_oid_string(const char* oid, const char* instance, std::int32_t value) override;
    std::int32_t set_data() override;
    std::int32_t get_data(IPmcPtrList<IPmsPdu>* rows, const char* root_oid) override;
    std::int32_t get_data(char* text) override;
    std::int32_t get_data(std::int32_t* values, std::int32_t count) override;
    std::int32_t get_data(std::int32_t* value) override;
    std::int32_t get_address_protocol(const char* address, IPmcNetworkAddress::EProtocol* protocol) override;
    std::int32_t get_text(char* text, std::uint32_t size) override;
    std::int32_t get_value(IPmsValue** value) override;
    void get_error_status(std::int32_t* status, std::int32_t* index) const override;
    std::int32_t get_table(IPmcRowVisitor* visitor, bool rows_of_every_column) override;
    std::int32_t set_table_reading(std::int32_t max_repetitions) override;
    std::int32_t get_table_reading() const override { return table_reading_; }
    IPmcSubtreeRecord* record_subtrees(std::int32_t* result) override;
    std::int32_t answer_from(const IPmcSubtreeRecord* record) override;
    std::int32_t set_bulk_bindings(std::int32_t most) override;
    std::int32_t set_subtree_rows(std::uint32_t most) override;

    static constexpr std::uint32_t kMaxCommunity = 255;
    static constexpr std::uint32_t kMaxDisplayText = 255;

private:
    friend class CPmcFindDeviceSnmp;  // shares this state for its broadcasts

    // One request of the PDU's type through a new dispatcher.
    std::int32_t request(std::int32_t type);
    IPmsSnmpTarget* target() const;
    // Takes the first answered binding's value out of the PDU, whatever it
    // is; -7 when none.
    std::int32_t pop_first_value(IPmsValue** value);
    // The same, -7 also when the agent has no such object (error-status or
    // exception value).
    std::int32_t take_first_value(IPmsValue** value);
    // The answer as a new row PDU; the PDU asks the same OIDs next.
    IPmsPdu* take_answer_as_row(std::int32_t* result);
    std::int32_t read_text(char* text, std::uint32_t size);

    IPmsPdu* pdu_ = nullptr;
    IPmsSnmpTarget* community_target_ = nullptr;
    IPmsSnmpTarget* usm_target_ = nullptr;
    IPmcNetworkAddress* address_ = nullptr;
    char community_[kMaxCommunity + 1];
    std::int32_t version_ = 0;
    std::int32_t table_reading_ = -1;  // -1: SNMPv1 over the community; else SNMPv2c, 0 GetNext, else GetBulk
    const tolv::CPmcSubtreeRecord* answers_ = nullptr;  // requests it holds are answered from it
    std::int32_t bulk_bindings_ = kDefaultBulkBindings;  // bindings one GetBulk asks for at most
    std::uint32_t subtree_rows_ = kMaxWalkRows;           // bindings record_subtrees reads of one subtree
    bool recording_ = false;                              // record_subtrees is reading the agent
    std::string agent_address_;  // address, protocol and port
    std::string agent_;  // address, protocol, port, version and community or user, as a record names its agent
    void name_agent(std::int32_t version, const char* security_name);
};
