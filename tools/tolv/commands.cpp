/*
 * Registers the tolv subcommands on a CLI11 app and runs the one the command line picked. Options
 * bind straight into Commands members, several shared between commands (options_, address_, find_,
 * low_percent_), and CLI11 fills them while parsing. Each subcommand's callback only stores a
 * closure in chosen_. run() calls that closure after parsing, so every value is read once the
 * whole line is parsed. Each closure runs its body through guarded, which turns a ToolError into
 * exit status 1 and one line on stderr.
 */
#include "commands.h"

#include <iostream>

#include "reading/raw_values.h"
#include "render_text.h"
#include "serve/serve.h"
#include "reading/snmprec_record.h"
#include "tool_error.h"

namespace tolv::tool {

using nlohmann::json;

namespace {
// Indents by two spaces; error_handler_t::replace puts a replacement character where a printer's
// text holds invalid UTF-8, instead of throwing from dump.
void print_json(const json& report) {
    std::cout << report.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
}

// One row per value, in the order read, under the printer's address; get and the JSON walk both
// print this shape.
json raw_report(const std::string& address, const std::vector<RawValue>& values) {
    json rows = json::array();
    for (const RawValue& v : values) rows.push_back({{"oid", v.oid}, {"type", v.type}, {"value", v.value}});
    return {{"printer", address}, {"values", rows}};
}

// Runs a command body; a failure becomes one line (and a JSON error).
int guarded(bool json_output, const std::function<void()>& body) {
    try {
        body();
        return 0;
    } catch (const ToolError& e) {
        if (json_output) print_json({{"error", {{"code", e.code()}, {"message", e.what()}}}});
        std::cerr << "tolv: " << e.what() << '\n';
        return 1;
    }
}
}  // namespace

Commands::Commands(CLI::App& app) {
    CLI::App* find = app.add_subcommand("find", "find the supported printers by one broadcast (IPv4) or multicast (-6)");
    add_snmp_options(*find, options_);
    find->add_flag("-6", find_.ipv6, "search over IPv6 (ff02::1) instead of IPv4 (255.255.255.255)");
    find->add_option("--dest", find_.destination, "destination of the search");
    find->add_option("--filter", find_.filters, "keep only sysObjectIDs that begin with this prefix");
    // Binds the same options_.any_model that status and serve bind, just as add_snmp_options fills
    // the shared options_.
    find->add_flag("--any-model", options_.any_model, "list every printer that answers, of any maker");
    // CLI11 runs this once find is parsed; it only sets chosen_, so the search waits for run().
    find->callback([this] {
        chosen_ = [this] {
            return guarded(options_.json, [this] {
                // The terminal text form is used only for the text printout; JSON keeps plain
                // text.
                find_.form = options_.json ? TextForm::kText : TextForm::kTerminal;
                find_.whole_models = true;
                const json report = find_printers(options_, find_);
                options_.json ? print_json(report) : print_find(std::cout, report);
            });
        };
    });

    printer_command(app, "options", "the installed options: units, disk, memory, duplex, input trays",
                    [](PrinterSession& s) { return read_options(s); },
                    print_options);
    CLI::App* status = printer_command(
        app, "status", "identity, state and errors, page counters, supplies, trays, alerts, storage and devices",
        [this](PrinterSession& s) {
            s.read_at_once();  // SNMPv2c: the whole status in a few exchanges
            // Read inside the closure, so the parsed --low is used: the default 10 gives 0.10.
            return read_status(s, low_percent_ / 100.0);
        },
        print_status);
    status->add_flag("--any-model", options_.any_model,
                     "read any maker's printer through the standard MIBs (every supply it lists)");
    // CLI::Range rejects values outside 0 to 100 while parsing; capture_default_str shows the
    // default 10 in the help.
    status->add_option("--low", low_percent_, "a supply at or below this percentage reads as low")
        ->check(CLI::Range(0, 100))
        ->capture_default_str();
    printer_command(app, "charset", "the character sets of the printer's texts", read_charsets, print_charsets);
    CLI::App* jobs = app.add_subcommand("jobs", "the printer's jobs");
    jobs->add_option("--kind", kind_, "all jobs, the normal ones, or the special ones (type 17)")
        ->check(CLI::IsMember({"all", "normal", "special"}));
    // With a null name, printer_command adds ADDRESS and the SNMP options to jobs itself. --kind
    // maps all to 0, normal to 1 and anything else to 2; IsMember lets only special reach that
    // else.
    printer_command(
        *jobs, nullptr, nullptr,
        [this](PrinterSession& s) { return read_jobs(s, kind_ == "all" ? 0 : kind_ == "normal" ? 1 : 2); },
        print_jobs);
    CLI::App* cancel = app.add_subcommand("cancel", "cancel a job (with the write community)");
    // The last argument true is passed on as write to add_snmp_options; the print lambda reads
    // jobId and printer from the report as strings.
    printer_command(
        *cancel, nullptr, nullptr, [this](PrinterSession& s) { return cancel_job(s, job_id_); },
        [](std::ostream& out, const json& report) {
            out << "Job " << report["jobId"].get<std::string>() << " cancelled on "
                << report["printer"].get<std::string>() << ".\n";
        },
        true);
    // Added after printer_command added ADDRESS, so CLI11 fills the positionals in that order:
    // tolv cancel ADDRESS JOBID.
    cancel->add_option("JOBID", job_id_, "the job's identifier as `tolv jobs` shows it")->required();

    CLI::App* get = app.add_subcommand("get", "get values by OID through the communication library");
    add_snmp_options(*get, options_);
    get->add_option("ADDRESS", address_, "printer address")->required();
    get->add_option("OID", oids_, "numeric OIDs")->required();
    add_port_option(*get, options_);
    get->callback([this] {
        chosen_ = [this] {
            return guarded(options_.json, [this] {
                const auto values = raw_get(address_, oids_, options_);
                // Returning the void print_json ends the body early, so the text lines below are
                // skipped in JSON mode.
                if (options_.json) return print_json(raw_report(address_, values));
                for (const RawValue& v : values) std::cout << net_snmp_line(v) << '\n';
            });
        };
    });
    CLI::App* walk = app.add_subcommand("walk", "walk a subtree through the communication library, or record a "
                                                "printer for a report");
    add_snmp_options(*walk, options_);
    walk->add_option("ADDRESS", address_, "printer address")->required();
    walk->add_option("OID", walk_root_, "numeric OID of the subtree (none: every subtree that tolv status reads)");
    walk->add_option("--record", record_file_,
                     "write what the printer answers to this file as an .snmprec recording (sim/agent.sh serves it)");
    add_port_option(*walk, options_);
    walk->callback([this] {
        chosen_ = [this] {
            return guarded(options_.json, [this] {
                // Stays 0 unless raw_walk reports a failure; the values read are printed or
                // recorded either way.
                std::int32_t unfinished = 0;
                const std::vector<std::string> roots =
                    walk_root_.empty() ? recorded_subtrees() : std::vector<std::string>{walk_root_};
                const auto values = raw_walk(address_, roots, options_, &unfinished);
                // With --record the values go to the .snmprec file, and only a summary with the
                // count write_snmprec returns is printed.
                if (!record_file_.empty()) {
                    const std::size_t lines = write_snmprec(record_file_, values);
                    if (options_.json) {
                        print_json({{"printer", address_}, {"recording", record_file_}, {"values", lines}});
                    } else {
                        std::cout << "Recorded " << lines << " values of " << address_ << " in " << record_file_
                                  << ".\n";
                    }
                } else if (options_.json) {
                    json report = raw_report(address_, values);
                    if (unfinished != 0) report["unfinished"] = describe_failure(unfinished, address_, "walk");
                    print_json(report);
                } else {
                    for (const RawValue& v : values) std::cout << net_snmp_line(v) << '\n';
                }
                // Thrown after the output, so a partial walk still shows or records what it read,
                // then ends with exit status 1 and the failure line.
                if (unfinished != 0) throw ToolError(describe_failure(unfinished, address_, "walk"), unfinished);
            });
        };
    });

    CLI::App* serve = app.add_subcommand("serve", "poll a fleet of printers: a fleet page, each printer's page, "
                                                  "and Prometheus metrics");
    // The true here is the same write argument that cancel gets through printer_command.
    add_snmp_options(*serve, options_, true);
    serve->add_option("ADDRESS", fleet_.named, "printers to poll besides those a discovery finds");
    serve->add_option("--printers", fleet_.printer_list_file,
                      "a file of printers to poll: one address a line, # comments (SIGHUP reads it again)");
    serve->add_option("--fleet", fleet_.fleet_file,
                      "a YAML file of printers and their credentials (see the README; SIGHUP reads it again)");
    serve->add_option("--retry-limit", fleet_.retry_limit,
                      "a silent printer is asked again after 2, 4, 8 ... cycles, at most this many")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    serve->add_flag("--no-discovery", no_discovery_, "poll the printers named only (no broadcast)");
    serve->add_option("--interval", interval_seconds_, "seconds between the starts of two polls of the fleet")
        ->check(CLI::Range(1, 86400))
        ->capture_default_str();
    serve->add_option("--workers", fleet_.workers, "printers polled at the same time")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    serve->add_option("--forget-after", fleet_.forget_after,
                      "a printer a discovery found leaves the fleet after this many polls in a row unanswered")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    serve->add_option("--max-discovered", fleet_.max_discovered,
                      "printers found by discoveries that the fleet holds at most")
        ->check(CLI::Range(0, 100000))
        ->capture_default_str();
    serve->add_option("--low", low_percent_, "a supply or tray at or below this percentage reads as low")
        ->check(CLI::Range(0, 100))
        ->capture_default_str();
    serve->add_option("--listen", listen_, "address:port to listen on (loopback unless asked)");
    serve->add_flag("-6", find_.ipv6, "discover over IPv6 (ff02::1)");
    serve->add_option("--dest", find_.destination, "destination of the discovery");
    serve->add_option("--filter", find_.filters, "keep only sysObjectIDs that begin with this prefix");
    serve->add_flag("--any-model", options_.any_model, "list and read printers of any maker");
    serve->add_option("--allow-host", access_.allowed_hosts,
                      "a name clients use to reach the server (IP addresses and localhost always work)");
    serve->add_option("--cancel-secret", cancel_secret_file_,
                      "a file whose first line is the secret a cancel must carry (needed to cancel jobs when "
                      "listening beyond loopback); at least 16 characters");
    serve->add_option("--probe-token-file", probe_token_file_,
                      "a file whose first line is the bearer token that lets /probe read any address (else it "
                      "reads the printers named only); at least 16 characters");
    serve->add_option("--tls-cert", tls_files_.certificate,
                      "serve HTTPS with this certificate (PEM, the chain after it); with --tls-key");
    serve->add_option("--tls-key", tls_files_.key, "the private key of --tls-cert (PEM)");
    serve->callback([this] {
        chosen_ = [this] {
            // Passed false: a failure of serve is never printed as JSON, only as a line on stderr.
            return guarded(false, [this] {
                // The secret files are read only now, after parsing, and only when their options
                // were given.
                if (!cancel_secret_file_.empty()) access_.cancel_secret = read_cancel_secret(cancel_secret_file_);
                if (!probe_token_file_.empty()) {
                    access_.probe_token = read_secret_file("--probe-token-file", probe_token_file_);
                }
                // CLI11 wrote --dest, -6, --filter, --no-discovery, --interval and --low into
                // separate members. They are copied into fleet_ just before the server starts: the
                // default 60 becomes 60 seconds and 10 becomes 0.10.
                fleet_.find = find_;
                fleet_.discover = !no_discovery_;
                fleet_.interval = std::chrono::seconds(interval_seconds_);
                fleet_.low_fraction = low_percent_ / 100.0;
                run_server(listen_, options_, fleet_, access_, tls_files_);
            });
        };
    });
}

// Adds one printer-reading command: with a null name it uses app itself, then adds the SNMP
// options and a required ADDRESS. read and print are captured by value in the stored closure; the
// inner [&] lambda refers to them only while guarded runs it synchronously.
CLI::App* Commands::printer_command(CLI::App& app, const char* name, const char* description,
                               std::function<json(PrinterSession&)> read,
                               void (*print)(std::ostream&, const json&), bool write) {
    CLI::App* command = name != nullptr ? app.add_subcommand(name, description) : &app;
    add_snmp_options(*command, options_, write);
    command->add_option("ADDRESS", address_, "printer address (IPv4, IPv6 or IPX)")->required();
    command->callback([this, read, print] {
        chosen_ = [this, read, print] {
            return guarded(options_.json, [&] {
                PrinterSession session(options_);
                if (!options_.json) session.set_text_form(TextForm::kTerminal);
                // The session is bound to the parsed address before read asks anything, and the
                // report then goes to print_json or to the command's own printer.
                session.bind(address_);
                const json report = read(session);
                options_.json ? print_json(report) : print(std::cout, report);
            });
        };
    });
    return command;
}

// Returns 2 when no callback set chosen_, as when no subcommand was given.
int Commands::run() { return chosen_ ? chosen_() : 2; }

}  // namespace tolv::tool
