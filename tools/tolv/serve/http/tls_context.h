// TLS for tolv serve (--tls-cert FILE --tls-key FILE): the certificate
// chain and its private key in PEM files, TLS 1.2 and later.
#pragma once

#include <memory>
#include <string>

#include "serve/http/transport.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace tolv::tool {

class TlsContext {
public:
    // Throws ToolError when a file cannot be used or the key is not the
    // certificate's.
    TlsContext(const std::string& certificate_file, const std::string& key_file);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    // The server's side of TLS on an accepted non-blocking socket (which
    // stays the caller's to close); its handshake is still to come.
    std::unique_ptr<Transport> accept(int socket) const;

private:
    SSL_CTX* context_ = nullptr;
};

}  // namespace tolv::tool
