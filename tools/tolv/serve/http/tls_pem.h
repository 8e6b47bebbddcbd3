// TLS for tolv serve (--tls-cert FILE --tls-key FILE): the certificate
// chain and its private key in PEM files, read and checked before the
// server starts, so that a wrong file stops it with a reason. The HTTP
// server speaks TLS 1.2 and later with them (GnuTLS).
#pragma once

#include <string>

namespace tolv::tool {

struct TlsPem {
    std::string certificate;  // the chain, PEM
    std::string key;          // PEM
};

// Throws ToolError "--tls-cert: cannot use FILE: REASON" (or --tls-key,
// also when the key is not the certificate's).
TlsPem read_tls_pem(const std::string& certificate_file, const std::string& key_file);

}  // namespace tolv::tool
