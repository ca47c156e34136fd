#include "web/web_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "kt/tFile.h"

namespace web {

namespace {

template <typename T, void (*Free)(T*)>
struct tFree {
    void operator()(T* p) const { Free(p); }
};
using tKey = std::unique_ptr<EVP_PKEY, tFree<EVP_PKEY, EVP_PKEY_free>>;
using tCert = std::unique_ptr<X509, tFree<X509, X509_free>>;
using tBio = std::unique_ptr<BIO, tFree<BIO, BIO_free_all>>;

bool addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

} // namespace

bool ensureCertificate(const tString& path, const tString& commonName, tString& error) {
    if (tFileInfo::exists(path.c_str())) return true;
    if (!tFileInfo::makeDirectories(path.cutFilePath().c_str())) {
        error = "cannot create " + path.cutFilePath();
        return false;
    }
    tKey key(EVP_EC_gen("P-256"));
    tCert cert(X509_new());
    if (!key || !cert) {
        error = "no key";
        return false;
    }
    unsigned char serial[16];
    // A random serial: a browser refuses two certificates of one issuer
    // with the same serial, and every sign issues its own.
    if (RAND_bytes(serial, sizeof serial) != 1) {
        error = "no random serial";
        return false;
    }
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_set_version(cert.get(), 2);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    const tString names = "DNS:localhost,IP:127.0.0.1,DNS:" + commonName;
    if (!addExtension(cert.get(), NID_subject_alt_name, names.c_str()) ||
        !addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) {
        error = "cannot sign";
        return false;
    }
    tBio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_X509(bio.get(), cert.get()) != 1) {
        error = "cannot encode";
        return false;
    }
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    if (!tFile::writeFileAtomic(path.c_str(), data, static_cast<size_t>(length), 0600)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace web
