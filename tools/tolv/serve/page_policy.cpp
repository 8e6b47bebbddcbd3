/*
 * Builds the headers sent with every answer and the page's own Content-Security-Policy. That
 * policy lists a SHA-256 hash of the text of each inline script and style element, so the browser
 * runs only those. inline_sources finds the elements and hash_source hashes each one; page_policy
 * joins the results into script-src and style-src. The page must already be in its final form,
 * since any later change to a script's text changes its hash.
 */
#include "serve/page_policy.h"

#include <openssl/evp.h>

#include <vector>

#include "tool_error.h"

namespace tolv::tool {

namespace {
// 'sha256-...' of a text, as Content-Security-Policy names it.
std::string hash_source(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
        throw ToolError("cannot hash the page's scripts");
    }
    // Base64 takes 4 characters per 3 bytes, rounded up, plus one for the NUL that EVP_EncodeBlock
    // writes. For the 32-byte SHA-256 digest that is 4 * 11 + 1 = 45 bytes.
    std::vector<unsigned char> base64(4 * ((size + 2) / 3) + 1);
    EVP_EncodeBlock(base64.data(), digest, static_cast<int>(size));
    // The terminating NUL ends the string at the end of the encoding.
    return "'sha256-" + std::string(reinterpret_cast<const char*>(base64.data())) + "'";
}

// The hashes of every <tag>...</tag> element's text in the page.
std::string inline_sources(const std::string& page, const std::string& tag) {
    std::string sources;
    // Only the bare tag matches, such as "<script>"; an open tag with attributes is not found.
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    // Each hash is added with a leading space, so two style elements give " 'sha256-X' 'sha256-Y'"
    // after "style-src".
    for (std::size_t start = page.find(open); start != std::string::npos; start = page.find(open, start)) {
        start += open.size();
        const std::size_t end = page.find(close, start);
        // An element that is never closed ends the scan, and nothing after it is hashed.
        if (end == std::string::npos) break;
        sources += " " + hash_source(page.substr(start, end - start));
        // The next search starts at the close tag, past this element's text.
        start = end;
    }
    return sources;
}
}  // namespace

Headers answer_headers() {
    return {
        {"Content-Security-Policy", "default-src 'none'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'"},
        {"X-Frame-Options", "DENY"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"}};
}

std::string page_policy(const std::string& page) {
    return "default-src 'none'; script-src" + inline_sources(page, "script") + "; style-src" +
           inline_sources(page, "style") +
           "; connect-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

}  // namespace tolv::tool
