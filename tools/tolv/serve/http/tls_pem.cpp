/*
 * Reads both PEM files whole and checks them with GnuTLS before the server starts. The certificate
 * text must import as an X.509 list, and the key must load with it into a throwaway credentials
 * object. Only the text is kept and returned.
 */
#include "serve/http/tls_pem.h"

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tool_error.h"

namespace tolv::tool {

namespace {
std::string read_file(const std::string& option, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) throw ToolError(option + ": cannot use " + path + ": " + std::strerror(errno));
    return text.str();
}

gnutls_datum_t datum_of(const std::string& text) {
    return {reinterpret_cast<unsigned char*>(const_cast<char*>(text.data())), static_cast<unsigned int>(text.size())};
}
}  // namespace

TlsPem read_tls_pem(const std::string& certificate_file, const std::string& key_file) {
    // Both files are read before either is parsed, so a missing file is named by its own option.
    TlsPem pem{read_file("--tls-cert", certificate_file), read_file("--tls-key", key_file)};
    const gnutls_datum_t certificate = datum_of(pem.certificate), key = datum_of(pem.key);
    gnutls_x509_crt_t* chain = nullptr;
    unsigned int length = 0;
    int result = gnutls_x509_crt_list_import2(&chain, &length, &certificate, GNUTLS_X509_FMT_PEM, 0);
    if (result < 0) {
        throw ToolError("--tls-cert: cannot use " + certificate_file + ": " + gnutls_strerror(result));
    }
    // The imported certificates serve only as a check, so each is released, and then the array.
    for (unsigned int i = 0; i < length; ++i) gnutls_x509_crt_deinit(chain[i]);
    gnutls_free(chain);
    gnutls_certificate_credentials_t credentials = nullptr;
    result = gnutls_certificate_allocate_credentials(&credentials);
    if (result >= 0) {
        result = gnutls_certificate_set_x509_key_mem(credentials, &certificate, &key, GNUTLS_X509_FMT_PEM);
        // Loading the key with the certificate fails when they do not belong together; the
        // credentials are freed either way.
        gnutls_certificate_free_credentials(credentials);
    }
    if (result < 0) {
        throw ToolError("--tls-key: cannot use " + key_file + " with " + certificate_file + ": " +
                        gnutls_strerror(result));
    }
    return pem;
}

}  // namespace tolv::tool
