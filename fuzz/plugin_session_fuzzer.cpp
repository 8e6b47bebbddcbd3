// A whole plug-in session against a printer whose answers the input makes:
// bind, refresh_options and every option, every status count and record,
// the printer info, both character sets, the jobs with their texts, and a
// cancel. Nothing may crash, hang or leak whatever the printer answers.
//
// The first input byte chooses how the answers are made:
// - even: each answer is the simulated printer qt58's real answer with a few
//   bytes overwritten (positions and values from the input);
// - odd: each answer carries the request's header (so that it is taken as
//   the answer) around bindings made of raw input bytes.
// Once the input is spent, the printer falls silent and every read ends.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "agent_double.h"
#include "fake_network.h"
#include "plugin/device_status.h"
#include "plugin/plugin_usm.h"
#include "table_agent.h"
#include "tolvprobe/option.h"

using namespace tolv;
using namespace tolv::testing;
using P = IPmcNetworkAddress;

namespace {
// BER: a tag, a definite length and the content.
void put_tlv(std::vector<std::uint8_t>* out, std::uint8_t tag, const std::vector<std::uint8_t>& content) {
    out->push_back(tag);
    const std::size_t length = content.size();
    if (length < 0x80) {
        out->push_back(static_cast<std::uint8_t>(length));
    } else if (length < 0x100) {
        out->push_back(0x81);
        out->push_back(static_cast<std::uint8_t>(length));
    } else {
        out->push_back(0x82);
        out->push_back(static_cast<std::uint8_t>(length >> 8));
        out->push_back(static_cast<std::uint8_t>(length));
    }
    out->insert(out->end(), content.begin(), content.end());
}

std::vector<std::uint8_t> integer(std::int64_t value) {
    std::vector<std::uint8_t> content;
    for (int shift = 24; shift >= 0; shift -= 8) content.push_back(static_cast<std::uint8_t>(value >> shift));
    std::vector<std::uint8_t> out;
    put_tlv(&out, 0x02, content);
    return out;
}

// An SNMPv1 response to `request` whose variable-binding list holds `raw`.
std::vector<std::uint8_t> raw_response(const Request& request, std::uint8_t status, std::uint8_t index,
                                       const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> pdu = integer(request.request_id);
    for (const std::uint8_t small : {status, index}) {
        const std::vector<std::uint8_t> field = integer(small);
        pdu.insert(pdu.end(), field.begin(), field.end());
    }
    put_tlv(&pdu, 0x30, raw);
    std::vector<std::uint8_t> message = integer(0);
    put_tlv(&message, 0x04, std::vector<std::uint8_t>(request.community.begin(), request.community.end()));
    put_tlv(&message, 0xA2, pdu);
    std::vector<std::uint8_t> out;
    put_tlv(&out, 0x30, message);
    return out;
}

const std::string& qt58_data() {
    static const std::string path = std::string(TOLV_SOURCE_DIR) + "/sim/printers/qt58/public.snmprec";
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool raw = (input.ConsumeIntegral<std::uint8_t>() & 1) != 0;

    FakeNetwork network;
    TableAgent agent(network);
    if (!agent.load(qt58_data())) std::abort();
    agent.change_answers([&](Datagram& answer) {
        if (input.remaining_bytes() == 0) {
            answer.bytes.clear();  // silence from here on
            return;
        }
        if (raw) {
            const Request request = agent.requests.back();
            const auto status = input.ConsumeIntegral<std::uint8_t>();
            const auto index = input.ConsumeIntegral<std::uint8_t>();
            const std::vector<std::uint8_t> bindings =
                input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 1400));
            answer.bytes = raw_response(request, status, index, bindings);
            return;
        }
        for (auto patches = input.ConsumeIntegralInRange<int>(0, 3); patches > 0 && !answer.bytes.empty(); --patches) {
            const std::size_t at = input.ConsumeIntegral<std::uint16_t>() % answer.bytes.size();
            answer.bytes[at] = input.ConsumeIntegral<std::uint8_t>();
        }
    });

    plugin::CJOVPluginUSM usm;
    usm.set_settings(0, JOVUSMSettings{});

    CJOVLumoNXAIOOption option;
    option.Init(P::IPv4, "10.0.0.7", &usm, 1000, 0, 0);
    option.refresh_options();
    std::int32_t trays = 0;
    option.get_option("NumberOfInputTray", &trays, 0);
    for (std::int32_t i = 0; i < trays; ++i) {
        const char* text = nullptr;
        std::int32_t number = 0;
        option.get_option("InputTrayName", &text, i);
        option.get_option("InputTrayMediaSize", &number, i);
    }

    plugin::CJOVDeviceStatus status;
    status.init(P::IPv4, "10.0.0.7", &usm, 1000, 0, 0);
    std::int32_t count = 0;
    JOVStorageInfo storage;
    JOVDeviceInfo device;
    JOVInputTrayInfo input_tray;
    JOVOutputTrayInfo output_tray;
    JOVTonerInfo toner;
    JOVAlertInfo alert;
    JOVJobInfo job;
    JOVPrinterInfo printer;
    if (status.storage_count(&count) == 0) for (std::int32_t i = 0; i < count; ++i) status.storage(i, &storage);
    if (status.device_count(&count) == 0) for (std::int32_t i = 0; i < count; ++i) status.device(i, &device);
    if (status.input_tray_count(&count) == 0) for (std::int32_t i = 0; i < count; ++i) status.input_tray(i, &input_tray);
    if (status.output_tray_count(&count) == 0) {
        for (std::int32_t i = 0; i < count; ++i) status.output_tray(i, &output_tray);
    }
    if (status.toner_count(&count) == 0) for (std::int32_t i = 0; i < count; ++i) status.toner(i, &toner);
    if (status.alert_count(&count) == 0) for (std::int32_t i = 0; i < count; ++i) status.alert(i, &alert);
    status.printer_info(&printer);
    std::int32_t charset = 0;
    status.character_set(0, &charset);
    status.character_set(1, &charset);
    status.job_count(0, &count);
    for (std::int32_t i = 0; i < count; ++i) status.job(i, &job);
    if (count > 0 && status.job(0, &job) == 0) status.cancel_job(job.jobId);
    return 0;
}
