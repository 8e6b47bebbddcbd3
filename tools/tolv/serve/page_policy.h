// The headers that keep the server's answers where they belong: no other
// site may frame them (a click on a framed page could cancel a job), no
// browser guesses their type, and on the page only its own scripts run.
#pragma once

#include "serve/http/http_exchange.h"

#include <string>

namespace tolv::tool {

// For every answer: a policy that allows nothing (JSON and metrics load no
// script), no framing, no sniffing, no referrer, no caching.
Headers answer_headers();

// The policy of the page: its inline scripts and styles allowed by their
// SHA-256 hashes (no 'unsafe-inline'), its API on its own origin, no
// framing.
std::string page_policy(const std::string& page);

}  // namespace tolv::tool
