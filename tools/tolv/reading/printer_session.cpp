/*
 * Wraps one plug-in handle for one command. The constructor starts the plug-in and sets the
 * communities, and the destructor releases the handle. bind and bind_fitting go through bind_as,
 * which records the address, clears the cached character sets and, under SNMPv2c, sets how tables
 * are read. check_binding and check then turn any nonzero result into a ToolError worded by
 * describe_failure. read_at_once can switch the session to GetNext for good, and text caches each
 * declared character set once per binding.
 */
#include "reading/printer_session.h"

#include "reading/plugin_library.h"
#include "reading/raw_values.h"
#include "tool_error.h"

namespace tolv::tool {

namespace {
// Used only in the message telling the user the printer is of another model.
constexpr const char* kModelName = "Ventra QT58";
// The result treated as no answer; describe_failure words it as a timeout, and read_at_once falls
// back to GetNext on it.
constexpr std::int32_t kTimeout = -203;
}

// `what` names the request; the timeout and authentication sentences stand without it. For
// example, -204 while "binding the printer" gives "binding the printer: network error talking to
// <address> (result -204)".
std::string describe_failure(std::int32_t code, const std::string& address, const char* what) {
    switch (code) {
        case kTimeout:
            return "Timeout: No Response from " + address;
        case -214:
            return "Authentication failure from " + address +
                   ": the printer refused the SNMPv3 user, its pass phrases or its security level";
        case -7:
            return std::string(what) + ": " + address + " has no such object or refused the request";
        case -201:
        case -202:
        case -204:
        case -205:
            return std::string(what) + ": network error talking to " + address + " (result " +
                   std::to_string(code) + ")";
        case -250:
            return std::string(what) + ": " + address + " answered something that is not SNMP";
        default:
            return std::string(what) + " failed for " + address + " (result " + std::to_string(code) + ")";
    }
}

PrinterSession::PrinterSession(const SnmpOptions& options) : options_(options) {
    const JovApi& api = jov();
    // If this throws, the destructor does not run, so JOVUnInit is never called for a handle that
    // failed to start.
    if (const std::int32_t code = api.JOVInit(&handle_); code != 0) {
        throw ToolError("the plug-in could not start (result " + std::to_string(code) + ")", code);
    }
    // The read community serves both discovery and option reads. An empty string leaves that
    // command unset.
    const std::pair<const char*, const std::string*> communities[] = {
        {"CmdSetCommunityFind", &options_.community},
        {"CmdSetCommunityGetOption", &options_.community},
        {"CmdSetCommunityWrite", &options_.write_community},
    };
    for (const auto& [command, value] : communities) {
        if (value->empty()) continue;
        // Any nonzero result is reported with this one message.
        if (api.JOVCommandString(handle_, command, value->c_str()) != 0) {
            throw ToolError("a community is at most 255 characters");
        }
    }
}

PrinterSession::~PrinterSession() { jov().JOVUnInit(handle_); }

void PrinterSession::check(std::int32_t code, const char* what) const {
    // Names address_, so a failure before any binding names an empty address.
    if (code != 0) throw ToolError(describe_failure(code, address_, what), code);
}

std::int32_t PrinterSession::bind_as(const std::string& address, bool any_model) {
    // Stored before the attempt, so a failed binding's message names the address tried.
    address_ = address;
    any_model_ = any_model;
    // Cleared so that text() asks the newly bound printer for its sets rather than reusing the
    // last printer's.
    charsets_[0].reset();
    charsets_[1].reset();
    const JovApi& api = jov();
    const auto bind_with = any_model ? api.JOVInitDeviceAnyModel : api.JOVInitDeviceEx;
    const std::int32_t code =
        bind_with(handle_, address.c_str(), transport_of(address), options_.jov_version(), options_.usm_settings(),
                  options_.timeout_ms(), static_cast<std::uint32_t>(options_.retries));
    // A failed binding, or one not under SNMPv2c, returns its own code. Under SNMPv2c a failure to
    // set bulk bindings or table reading is returned as the binding's result and is thrown like
    // one.
    if (code != 0 || !options_.v2c()) return code;
    if (const std::int32_t set = api.JOVSetBulkBindings(handle_, options_.max_bindings); set != 0) return set;
    // 0 repetitions means the tables are read with GetNext.
    return api.JOVSetTableReading(handle_, getnext_only_ ? 0 : options_.max_repetitions);
}

bool PrinterSession::refused_bulk() const {
    // True only when GetBulk is in use, a printer is bound and the plug-in now reports 0 rows for
    // table reading.
    std::int32_t rows = -1;
    return options_.v2c() && !getnext_only_ && !address_.empty() &&
           jov().JOVGetTableReading(handle_, &rows) == 0 && rows == 0;
}

bool PrinterSession::read_at_once() {
    if (!options_.v2c() || getnext_only_ || address_.empty()) return false;
    std::int32_t exchanges = 0;
    const std::int32_t code = jov().JOVReadStatusAtOnce(handle_, &exchanges);
    // The printer answered the binding and fell silent at the GetBulk
    // requests: some agents stop answering for good when they must cut an
    // answer. The rest is asked with GetNext, which they take.
    if (code == kTimeout) {
        silent_after_bulk_ = true;
        getnext_only_ = true;
        // Both flags stay set, so later read_at_once calls return false and refused_bulk no longer
        // reports a refusal.
        jov().JOVSetTableReading(handle_, 0);
    }
    // Any other failure returns false and keeps GetBulk in place.
    return code == 0;
}

void PrinterSession::bind_fitting(const std::string& address) {
    // The model's own reading first, --any-model or not: it alone gives the
    // model's options and jobs.
    const std::int32_t code = bind_as(address, false);
    // A printer of another model answers -2 with its sysObjectID kept
    // (every one begins "1."): bound again through the standard MIBs.
    if (code == -2 && jov().JOVIsSupportedOID(handle_, "1") == 1) return check_binding(bind_as(address, true));
    check_binding(code);
}

// Takes --any-model as given, with no fallback to the standard MIBs.
void PrinterSession::bind(const std::string& address) { check_binding(bind_as(address, options_.any_model)); }

void PrinterSession::check_binding(std::int32_t code) {
    const JovApi& api = jov();
    const std::string& address = address_;
    // Both codes always throw here: -2 with a kept sysObjectID means the wrong model; anything
    // else means a bad address.
    if (code == -2 || code == -1) {
        // The printer answered with its sysObjectID, which is not the model's.
        if (code == -2 && api.JOVIsSupportedOID(handle_, "1") == 1) {
            std::string object_id;
            try {
                // A second request for the identifier. If it fails, the message just leaves out
                // the parenthesis.
                object_id = sys_object_id(address, options_);
            } catch (const ToolError&) {
            }
            throw ToolError(address + " is not a " + kModelName + " printer" +
                                (object_id.empty() ? "" : " (sysObjectID " + object_id + ")") +
                                "; options and jobs are read from that model only, `tolv status --any-model` "
                                "shows any printer",
                            code);
        }
        throw ToolError("bad address \"" + address + "\" (an IPv4, IPv6 or IPX address of at most 63 characters)",
                        code);
    }
    // Timeouts, authentication and network failures are worded by describe_failure.
    check(code, "binding the printer");
}

std::string PrinterSession::text(const std::string& octets, Localisation from) {
    // Indexed by the Localisation value, 0 or 1.
    std::optional<std::int32_t>& charset = charsets_[static_cast<int>(from)];
    if (!charset) {
        std::int32_t declared = 0;
        // An unbound session or a failed query caches 0, so the text reads as undeclared. It is
        // not asked again until the next binding.
        if (address_.empty() || jov().JOVGetCharSet(handle_, static_cast<std::int32_t>(from), &declared) != 0) {
            declared = 0;
        }
        charset = declared;
    }
    return printer_text(octets, *charset, text_form_);
}

}  // namespace tolv::tool
