/*
 * Builds one OpenSSL server context from the certificate chain and key, then makes one
 * TlsTransport per accepted socket. Each transport turns OpenSSL's return codes into the Io states
 * the connection loop waits on.
 */
#include "serve/http/tls_context.h"

#include <algorithm>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "tool_error.h"

namespace tolv::tool {

namespace {
// OpenSSL's reason for the last failure of this thread.
std::string last_error() {
    // Peeks at the newest entry rather than popping it, then clears the whole queue so the next
    // call starts with no stale reasons.
    const unsigned long code = ERR_peek_last_error();
    const char* reason = code == 0 ? nullptr : ERR_reason_error_string(code);
    ERR_clear_error();
    return reason != nullptr ? reason : "unknown error";
}

class TlsTransport : public Transport {
public:
    TlsTransport(SSL_CTX* context, int socket) : ssl_(SSL_new(context)) {
        if (ssl_ == nullptr || SSL_set_fd(ssl_, socket) != 1) throw ToolError("TLS: " + last_error());
    }
    ~TlsTransport() override { SSL_free(ssl_); }

    Io handshake() override {
        // SSL_get_error consults this thread's error queue, so the queue is cleared before each
        // call; otherwise an old entry could turn a plain wait into failed.
        ERR_clear_error();
        const int result = SSL_accept(ssl_);
        return result == 1 ? Io::done : state_of(result);
    }

    IoResult read(char* buffer, std::size_t size) override {
        ERR_clear_error();
        // SSL_read takes an int count, so a larger buffer is capped at 2^30 bytes and the caller
        // sees fewer bytes done.
        const int n = SSL_read(ssl_, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
        if (n > 0) return {Io::done, static_cast<std::size_t>(n)};
        return {state_of(n)};
    }

    IoResult write(const char* data, std::size_t size) override {
        ERR_clear_error();
        const int n = SSL_write(ssl_, data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
        if (n > 0) return {Io::done, static_cast<std::size_t>(n)};
        return {state_of(n)};
    }

    void close_write() override {
        ERR_clear_error();
        SSL_shutdown(ssl_);  // sends close_notify; the client's answer is not awaited
    }

private:
    // A clean TLS close from the client becomes closed; any result other than the two waits
    // becomes failed.
    Io state_of(int result) const {
        switch (SSL_get_error(ssl_, result)) {
            case SSL_ERROR_WANT_READ: return Io::want_read;
            case SSL_ERROR_WANT_WRITE: return Io::want_write;
            case SSL_ERROR_ZERO_RETURN: return Io::closed;
            default: return Io::failed;
        }
    }

    SSL* ssl_;
};
}  // namespace

TlsContext::TlsContext(const std::string& certificate_file, const std::string& key_file)
    : context_(SSL_CTX_new(TLS_server_method())) {
    if (context_ == nullptr) throw ToolError("TLS: " + last_error());
    SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
    SSL_CTX_set_options(context_, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    // A write may end part-way and go on later from a buffer that has grown.
    SSL_CTX_set_mode(context_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_use_certificate_chain_file(context_, certificate_file.c_str()) != 1) {
        const std::string reason = last_error();
        // The destructor does not run when a constructor throws, so the context is freed here
        // before each throw.
        SSL_CTX_free(context_);
        throw ToolError("--tls-cert: cannot use " + certificate_file + ": " + reason);
    }
    if (SSL_CTX_use_PrivateKey_file(context_, key_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context_) != 1) {
        const std::string reason = last_error();
        SSL_CTX_free(context_);
        throw ToolError("--tls-key: cannot use " + key_file + " with " + certificate_file + ": " + reason);
    }
}

TlsContext::~TlsContext() { SSL_CTX_free(context_); }

std::unique_ptr<Transport> TlsContext::accept(int socket) const {
    return std::make_unique<TlsTransport>(context_, socket);
}

}  // namespace tolv::tool
