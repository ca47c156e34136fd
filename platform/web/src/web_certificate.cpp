/*
 * Makes and checks the self-signed TLS certificate. createSelfSignedCertificate generates a P-256
 * key, builds a ten-year server certificate for it and writes key and certificate as one PEM file
 * with mode 0600. certificateUsable reads such a file back and checks that the two belong
 * together. The unique_ptr aliases free each OpenSSL object on every return path.
 */
#include "web/web_certificate.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "kt/tFile.h"

namespace web {
namespace {

// 3650 days is 315,360,000 seconds, well within a long.
constexpr long kValidDays = 3650;

template <typename T, void (*Free)(T*)>
struct tDeleter {
    void operator()(T* p) const { Free(p); }
};
using tKey = std::unique_ptr<EVP_PKEY, tDeleter<EVP_PKEY, EVP_PKEY_free>>;
using tCert = std::unique_ptr<X509, tDeleter<X509, X509_free>>;
using tBio = std::unique_ptr<BIO, tDeleter<BIO, BIO_free_all>>;
using tBignum = std::unique_ptr<BIGNUM, tDeleter<BIGNUM, BN_free>>;

// A key behind a passphrase is not ours: nobody is asked for one.
int noPassphrase(char*, int, int, void*) { return 0; }

bool addExtension(X509* cert, int nid, const tString& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject are the certificate itself, as it signs itself; the subject key
    // identifier "hash" needs the subject's key from here.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) return false;
    const bool added = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext keeps its own copy, so the extension is freed here either way.
    X509_EXTENSION_free(ext);
    return added;
}

// A host name goes into the certificate only when it is one: the name list
// of the extension is itself a comma-separated text.
bool plainHostName(const tString& name) {
    // 253 characters is the longest DNS name, and a comma or colon would change the meaning of the
    // name list.
    if (name.empty() || name.size() > 253) return false;
    for (unsigned char c : name)
        if (!isalnum(c) && c != '-' && c != '.') return false;
    return true;
}

bool randomSerial(X509* cert) {
    // 16 random bytes give a 128-bit serial.
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
    bytes[0] &= 0x7f;  // a serial number is positive
    tBignum serial(BN_bin2bn(bytes, sizeof bytes, nullptr));
    return serial && BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert));
}

tCert makeCertificate(EVP_PKEY* key, const tString& hostName) {
    tCert cert(X509_new());
    // The version value 2 means an X.509 version 3 certificate, which the extensions need.
    if (!cert || X509_set_version(cert.get(), 2) != 1 || !randomSerial(cert.get())) return nullptr;
    if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0) ||
        !X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidDays * 24 * 60 * 60))
        return nullptr;
    X509_NAME* name = X509_get_subject_name(cert.get());
    // A name that fails plainHostName falls back to "ovra" as common name; subject and issuer are
    // the same name.
    const tString common = plainHostName(hostName) ? hostName : tString("ovra");
    if (X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("ovra"), -1, -1,
                                   0) != 1 ||
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common.c_str()),
                                   -1, -1, 0) != 1 ||
        X509_set_issuer_name(cert.get(), name) != 1 || X509_set_pubkey(cert.get(), key) != 1)
        return nullptr;
    tString names = "DNS:localhost,IP:127.0.0.1,IP:::1";
    if (plainHostName(hostName) && hostName != "localhost") names = "DNS:" + hostName + "," + names;
    if (!addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !addExtension(cert.get(), NID_key_usage, "critical,digitalSignature") ||
        !addExtension(cert.get(), NID_ext_key_usage, "serverAuth") ||
        !addExtension(cert.get(), NID_subject_key_identifier, "hash") ||
        !addExtension(cert.get(), NID_subject_alt_name, names))
        return nullptr;
    if (X509_sign(cert.get(), key, EVP_sha256()) <= 0) return nullptr;
    return cert;
}

} // namespace

bool createSelfSignedCertificate(const tString& path, const tString& hostName, tString* error) {
    // error must not be null, because every failure writes a short reason to it.
    tKey key(EVP_EC_gen("P-256"));
    if (!key) {
        *error = "no key";
        return false;
    }
    const tCert cert = makeCertificate(key.get(), hostName);
    if (!cert) {
        *error = "certificate not signed";
        return false;
    }
    tBio pem(BIO_new(BIO_s_mem()));
    if (!pem || PEM_write_bio_PrivateKey(pem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_X509(pem.get(), cert.get()) != 1) {
        *error = "no PEM text";
        return false;
    }
    char* text = nullptr;
    // text points into the memory BIO and stays valid only while pem lives.
    const long length = BIO_get_mem_data(pem.get(), &text);
    const size_t cut = path.find_last_of('/');
    // A directory part is created first; the check cut > 0 leaves out a path directly under "/".
    if (cut != tString::npos && cut > 0) {
        const tString directory = path.substr(0, cut);
        if (!tFileInfo::exists(directory.c_str()) && !tFileInfo::makeDirectories(directory.c_str())) {
            *error = "cannot create " + directory;
            return false;
        }
    }
    // The file holds the private key: nobody but the program reads it.
    if (length <= 0 || !tFile::writeFileAtomic(path.c_str(), text, static_cast<size_t>(length), 0600)) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool certificateUsable(const tString& path) {
    tBio file(BIO_new_file(path.c_str(), "r"));
    if (!file) return false;
    // The key is read first and the file is then rewound, so key and certificate may stand in
    // either order in the file.
    const tKey key(PEM_read_bio_PrivateKey(file.get(), nullptr, &noPassphrase, nullptr));
    if (!key || BIO_reset(file.get()) != 0) return false;
    const tCert cert(PEM_read_bio_X509(file.get(), nullptr, &noPassphrase, nullptr));
    // Usable means that both parse and that the certificate's public key matches the private key.
    return cert && X509_check_private_key(cert.get(), key.get()) == 1;
}

} // namespace web
