// One plug-in context for one command: the communities set, the printer
// bound, and every failure turned into a sentence for the user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "reading/printer_text.h"
#include "reading/snmp_options.h"

namespace tolv::tool {

// Where the character set of a printer's text comes from: its console
// localisation (the texts of the Printer MIB, Host Resources and the system
// group) or the vendor's (the job texts).
enum class Localisation { kConsole = 0, kVendor = 1 };

class PrinterSession {
public:
    explicit PrinterSession(const SnmpOptions& options);
    ~PrinterSession();
    PrinterSession(const PrinterSession&) = delete;
    PrinterSession& operator=(const PrinterSession&) = delete;

    // Binds the printer (SNMPv1 or SNMPv3 as the options say); throws
    // ToolError ("Timeout: No Response from ...", "... is not a ... printer").
    void bind(const std::string& address);
    // Binds the printer with the reading that fits it: the supported
    // model's, or the standard MIBs' for a printer of another maker.
    void bind_fitting(const std::string& address);
    // The bound printer is read through the standard MIBs (any maker).
    bool reads_any_model() const { return any_model_; }
    // SNMPv2c (-v 2c): read the tables with GetNext instead of GetBulk (a
    // printer known to refuse GetBulk); before the binding.
    void read_tables_with_getnext() { getnext_only_ = true; }
    // SNMPv2c: the bound printer refused GetBulk since the binding, and
    // its tables were read on with GetNext.
    bool refused_bulk() const;
    // SNMPv2c with GetBulk: reads everything the reports read of the bound
    // printer at once (a few exchanges), and answers their reads from it.
    // False when it did not (SNMPv1 or SNMPv3, GetNext, or the printer
    // failed it): the reports then ask the printer, table by table.
    bool read_at_once();
    // SNMPv2c: the printer answered its binding but not the GetBulk requests
    // of read_at_once; the session asks it with GetNext from then on.
    bool silent_after_bulk() const { return silent_after_bulk_; }
    void* handle() const { return handle_; }
    const std::string& address() const { return address_; }
    const SnmpOptions& options() const { return options_; }

    // Throws ToolError for a failed call, unless the code is 0.
    void check(std::int32_t code, const char* what) const;

    // How the reports write the printer's texts (as text unless told).
    void set_text_form(TextForm form) { text_form_ = form; }
    // A text of the bound printer, decoded from the character set it
    // declares for `from` (asked once a binding; a printer that does not
    // say, or a session bound to none, declares none).
    std::string text(const std::string& octets, Localisation from = Localisation::kConsole);

private:
    // One binding attempt; the plug-in's result code.
    std::int32_t bind_as(const std::string& address, bool any_model);
    // Throws ToolError for a binding's failure.
    void check_binding(std::int32_t code);

    SnmpOptions options_;
    void* handle_ = nullptr;
    std::string address_;
    bool any_model_ = false;
    bool getnext_only_ = false;
    bool silent_after_bulk_ = false;
    TextForm text_form_ = TextForm::kText;
    std::optional<std::int32_t> charsets_[2];  // by Localisation
};

// The sentence for a result code of a request to `address`.
std::string describe_failure(std::int32_t code, const std::string& address, const char* what);

}  // namespace tolv::tool
