/*
 * Writes the server's refusal and cancel lines to standard output. Each line is built whole before
 * it is written, and the client's address goes through folded_address. Every field a client could
 * send goes through escape_text before it joins the line.
 */
#include "serve/serve_log.h"

#include <cstdio>

#include "reading/text_escape.h"
#include "serve/fleet/printer_address.h"

namespace tolv::tool {

namespace {
// One write a line: lines of several threads do not mix.
void write_line(const std::string& line) {
    const std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushing at once puts each line out immediately, even when stdout is a pipe.
    std::fflush(stdout);
}
}  // namespace

void log_refusal(const std::string& client, const std::string& request, int status, const std::string& reason) {
    // An empty request leaves out the "request: " part of the line.
    write_line("refused " + escape_text(folded_address(client)) + ": " + (request.empty() ? "" : escape_text(request) + ": ") +
               std::to_string(status) + " " + escape_text(reason));
}

void log_cancel(const std::string& client, const std::string& printer, const std::string& job,
                const std::string& result) {
    write_line("cancel by " + escape_text(folded_address(client)) + ": job " + escape_text(job) + " on " + escape_text(printer) + ": " +
               escape_text(result));
}

}  // namespace tolv::tool
