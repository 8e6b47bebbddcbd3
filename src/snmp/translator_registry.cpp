/*
 * Keeps a list of translator factories and one current factory, and runs each encode, decode or
 * header peek through a fresh encoder or decoder that the current factory makes for that call
 * alone. Registering a factory makes it current, and select switches by name or clears the choice,
 * after which every operation returns kErrEmpty. The PDU-and-target overloads lend their arguments
 * to a temporary packet and forward to the packet overloads. The built-in TransStream factory is
 * registered by a static object at start-up, through a registry created on first use.
 */
#include "snmp/translator_registry.h"

#include <cstring>

#include "common/allocation.h"
#include "snmp/packet.h"
#include "snmp/trans_stream_decoder.h"
#include "snmp/trans_stream_encoder.h"
#include "tolvcomm/result_codes.h"

using namespace tolv;

namespace {
// Makes a new TransStream encoder or decoder on each request.
class TransStreamFactory final : public IPmsTranslatorFactory {
public:
    const char* name() const override { return "TransStream"; }
    IPmsTranslator* create_encoder(std::int32_t* result) override { return made(create<CTransStreamEncoder>(), result); }
    IPmsTranslator* create_decoder(std::int32_t* result) override { return made(create<CTransStreamDecoder>(), result); }

private:
    // Reports kOk or kErrNoMemory through result, when given, by whether create returned an
    // object, and passes the translator or null on unchanged.
    static IPmsTranslator* made(IPmsTranslator* translator, std::int32_t* result) {
        if (result != nullptr) *result = translator ? kOk : kErrNoMemory;
        return translator;
    }
};

// A packet lent a PDU and target for one call, handing both back after.
class LentPacket {
public:
    LentPacket(IPmsPdu* pdu, IPmsSnmpTarget* target) {
        packet_.set_pdu(pdu);
        packet_.set_target(target);
        lent_target_ = target;
    }
    // Takes the PDU back from the packet on every exit, so it returns to the caller once the call
    // is done.
    ~LentPacket() {
        packet_.take_pdu();
        // A target the decoder made for the call goes with the packet.
        if (packet_.get_target() == lent_target_) packet_.take_target();
    }
    IPmsSnmpPacket* get() { return &packet_; }

private:
    CPmsSnmpPacket packet_;
    // Kept to tell whether the decoder swapped the packet's target during the call.
    IPmsSnmpTarget* lent_target_;
};

// Owns one translator for the scope of a call, so it is released on every return path, including
// the early error returns.
class Translator {
public:
    explicit Translator(IPmsTranslator* translator) : translator_(translator) {}
    ~Translator() {
        if (translator_ != nullptr) translator_->release();
    }
    IPmsTranslator* operator->() { return translator_; }
    explicit operator bool() const { return translator_ != nullptr; }

private:
    IPmsTranslator* translator_;
};
}  // namespace

// Null clears the current factory. Otherwise the first registered factory whose name matches
// exactly becomes current, and an unknown name returns kErrBadArgument and leaves current
// unchanged.
std::int32_t CPmsTranslatorRegistry::select(const char* name) {
    if (name == nullptr) {
        current_ = nullptr;
        return kOk;
    }
    for (IPmsTranslatorFactory* factory : factories_) {
        if (std::strcmp(factory->name(), name) == 0) {
            current_ = factory;
            return kOk;
        }
    }
    return kErrBadArgument;
}

// Null when no factory is current, as after select(nullptr).
const char* CPmsTranslatorRegistry::current_name() const { return current_ ? current_->name() : nullptr; }

std::int32_t CPmsTranslatorRegistry::encode(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsPacketBuffer* buffer,
                                            std::uint32_t* count) {
    // Checked here as well as in the overload, so no packet is built when nothing could encode it.
    if (current_ == nullptr) return kErrEmpty;
    LentPacket packet(pdu, target);
    return encode(packet.get(), buffer, count);
}

std::int32_t CPmsTranslatorRegistry::encode(IPmsSnmpPacket* packet, IPmsPacketBuffer* buffer, std::uint32_t* count) {
    if (current_ == nullptr) return kErrEmpty;
    if (packet == nullptr || buffer == nullptr) return kErrBadArgument;
    std::int32_t code = kOk;
    // On failure, code holds the factory's error (kErrNoMemory for TransStream) and is returned as
    // it is.
    Translator encoder(current_->create_encoder(&code));
    if (!encoder) return code;
    encoder->set_buffer(buffer);
    code = encoder->message(packet);
    // The count is written whatever message returned.
    if (count != nullptr) *count = encoder->encoded_count();
    return code;
}

std::int32_t CPmsTranslatorRegistry::decode(IPmsPacketBuffer* buffer, IPmsPdu* pdu, IPmsSnmpTarget* target,
                                            std::int32_t translate_type) {
    if (current_ == nullptr) return kErrEmpty;
    LentPacket packet(pdu, target);
    return decode(buffer, packet.get(), translate_type);
}

std::int32_t CPmsTranslatorRegistry::decode(IPmsPacketBuffer* buffer, IPmsSnmpPacket* packet,
                                            std::int32_t translate_type) {
    if (current_ == nullptr) return kErrEmpty;
    if (buffer == nullptr || packet == nullptr) return kErrBadArgument;
    std::int32_t code = kOk;
    Translator decoder(current_->create_decoder(&code));
    if (!decoder) return code;
    decoder->set_buffer(buffer);
    decoder->set_translate_type(translate_type);
    return decoder->message(packet);
}

std::int32_t CPmsTranslatorRegistry::peek_header(IPmsPacketBuffer* buffer, std::int32_t* error_status,
                                                 std::int32_t* request_id, std::int32_t translate_type) {
    if (current_ == nullptr) return kErrEmpty;
    if (buffer == nullptr || error_status == nullptr || request_id == nullptr) return kErrBadArgument;
    std::int32_t code = kOk;
    Translator decoder(current_->create_decoder(&code));
    if (!decoder) return code;
    CPmsSnmpPacket packet;
    decoder->set_buffer(buffer);
    decoder->set_translate_type(translate_type);
    // Only the header is decoded, into a scratch packet that is dropped on return.
    decoder->set_header_only(true);
    code = decoder->message(&packet);
    const IPmsPdu* pdu = packet.get_pdu();
    // Request ID and error status are copied whenever a PDU was produced, even if message returned
    // an error code.
    if (code == kOk && pdu != nullptr && pdu->get_type() == pms_pdu_type::kTrap && packet.get_target() != nullptr &&
        packet.get_target()->get_version() == pms_version::kV1) {
        return kErrDecode;  // an SNMPv1 trap has no request-id: it answers nothing
    }
    if (pdu != nullptr) {
        *request_id = pdu->get_request_id();
        *error_status = pdu->get_error_status();
    }
    return code;
}

// The newest registration becomes current at once; a failed append leaves current as it was.
std::int32_t CPmsTranslatorRegistry::register_factory(IPmsTranslatorFactory* factory) {
    if (factory == nullptr) return kErrBadArgument;
    const std::int32_t code = factories_.push_back(factory);
    if (code == kOk) current_ = factory;
    return code;
}

// Built on first call, so the registrar below finds it constructed whatever the order of static
// initialisation across files.
CPmsTranslatorRegistry* pms_get_translator_registry() {
    static CPmsTranslatorRegistry registry;
    return &registry;
}

namespace {
// The library's own codec is registered, and current, before any caller runs.
struct RegisterTransStream {
    RegisterTransStream() {
        static TransStreamFactory factory;
        pms_get_translator_registry()->register_factory(&factory);
    }
} register_trans_stream;
}  // namespace
