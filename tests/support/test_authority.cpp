/*
 * Makes a throwaway X.509 authority with OpenSSL. The constructor generates an EC P-256 key and a
 * self-signed CA certificate and writes both as PEM into a fresh temporary directory. issue()
 * reads the CA key and certificate back from those files on every call, makes a new leaf key and
 * certificate for the host, signs it with the CA key and writes the pair beside them. selfSigned()
 * does the same but signs with the leaf's own key. The unique_ptr deleters tie each OpenSSL object
 * and FILE to a scope, so a failWith throw still frees them.
 */
#include "test_authority.h"

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace qm::test {
namespace {

struct FreeKey {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct FreeCert {
    void operator()(X509* c) const { X509_free(c); }
};
struct CloseFile {
    void operator()(FILE* f) const { std::fclose(f); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, FreeKey>;
using CertPtr = std::unique_ptr<X509, FreeCert>;
using FilePtr = std::unique_ptr<FILE, CloseFile>;

[[noreturn]] void failWith(const std::string& what) {
    throw std::runtime_error("test authority: " + what);
}

KeyPtr newKey() {
    // A single call generates an EC key on curve P-256.
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key) failWith("cannot generate a key");
    return key;
}

FilePtr openForWrite(const std::string& path) {
    // Mode "w" truncates an existing file, which is how issuing the same host again overwrites its
    // files.
    FilePtr f(std::fopen(path.c_str(), "w"));
    if (!f) failWith("cannot write " + path);
    return f;
}

// The null cipher and passphrase arguments write the key unencrypted.
void writeKey(const std::string& path, EVP_PKEY* key) {
    auto f = openForWrite(path);
    if (!PEM_write_PrivateKey(f.get(), key, nullptr, nullptr, 0, nullptr, nullptr))
        failWith("cannot write " + path);
}

void writeCert(const std::string& path, X509* cert) {
    auto f = openForWrite(path);
    if (!PEM_write_X509(f.get(), cert)) failWith("cannot write " + path);
}

KeyPtr readKey(const std::string& path) {
    FilePtr f(std::fopen(path.c_str(), "r"));
    if (!f) failWith("cannot read " + path);
    KeyPtr key(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr));
    if (!key) failWith("cannot parse " + path);
    return key;
}

CertPtr readCert(const std::string& path) {
    FilePtr f(std::fopen(path.c_str(), "r"));
    if (!f) failWith("cannot read " + path);
    CertPtr cert(PEM_read_X509(f.get(), nullptr, nullptr, nullptr));
    if (!cert) failWith("cannot parse " + path);
    return cert;
}

// Parses value in OpenSSL's extension config syntax for nid. The context names issuer and subject
// so that "hash" and "keyid:always" can read their keys, which means the subject's public key must
// already be set, as newCert does. X509_add_ext stores a copy, so the local extension is freed.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) failWith("bad extension " + value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// inet_pton returns 1 only for a complete, valid address text; the 16-byte buffer fits either
// family.
bool isIpLiteral(const std::string& host) {
    unsigned char buf[16];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// A certificate for `subjectKey` named `commonName`; issuerCert null means self-issued.
CertPtr newCert(const std::string& commonName, EVP_PKEY* subjectKey, X509* issuerCert) {
    // A process-wide atomic counter gives each certificate made in this process its own serial
    // number, even across threads.
    static std::atomic<long> serial{1};
    CertPtr cert(X509_new());
    // Version value 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Valid from an hour ago, so a peer whose clock is a little behind still accepts it, until 24
    // hours from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    // A self-issued certificate uses its own subject name as the issuer.
    X509_set_issuer_name(cert.get(),
                         issuerCert ? X509_get_subject_name(issuerCert) : name);
    X509_set_pubkey(cert.get(), subjectKey);
    // Returned unsigned: callers add extensions first and then call X509_sign.
    return cert;
}

std::string serverAltNames(const std::string& host) {
    std::string names = isIpLiteral(host) ? "IP:" + host : "DNS:" + host;
    if (host == "localhost") names += ",IP:127.0.0.1";
    return names;
}

CertificateFiles writeServer(const std::string& dir, const std::string& stem, X509* cert,
                             EVP_PKEY* key) {
    CertificateFiles files{dir + "/" + stem + ".crt", dir + "/" + stem + ".key"};
    writeCert(files.certFile, cert);
    writeKey(files.keyFile, key);
    return files;
}

std::string fileStem(const std::string& host) {
    std::string stem;
    // Keeps letters, digits and dots and turns everything else into underscores, so the stem holds
    // no slash; "::1" becomes "___", and distinct hosts can share a stem and overwrite each
    // other's files.
    for (char c : host) stem += (std::isalnum(static_cast<unsigned char>(c)) || c == '.') ? c : '_';
    return stem;
}

}  // namespace

TestAuthority::TestAuthority(const std::string& commonName) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-ca-XXXXXX").string();
    if (!mkdtemp(pattern.data())) failWith("cannot make a temporary directory");
    dir_ = pattern;
    caFile_ = dir_ + "/ca.crt";
    caKeyFile_ = dir_ + "/ca.key";

    KeyPtr key = newKey();
    CertPtr cert = newCert(commonName, key.get(), nullptr);
    // CA:TRUE marked critical, with keyCertSign in the key usage, is what lets a verifier accept
    // this certificate as an issuer; the subject key identifier is what leaves point back to
    // through their authority key identifier.
    addExtension(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(cert.get(), cert.get(), NID_subject_key_identifier, "hash");
    if (!X509_sign(cert.get(), key.get(), EVP_sha256())) failWith("cannot sign the CA");
    writeCert(caFile_, cert.get());
    writeKey(caKeyFile_, key.get());
}

TestAuthority::~TestAuthority() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

CertificateFiles TestAuthority::issue(const std::string& host) const {
    // The CA is reloaded from its files on each call, so the class keeps no OpenSSL objects.
    KeyPtr caKey = readKey(caKeyFile_);
    CertPtr caCert = readCert(caFile_);
    KeyPtr key = newKey();
    CertPtr cert = newCert(host, key.get(), caCert.get());
    // The leaf is marked as not a CA and gets serverAuth, the purpose that TLS server verification
    // checks; keyid:always makes the extension fail, and so throw, if the CA has no subject key
    // identifier.
    addExtension(cert.get(), caCert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), caCert.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(cert.get(), caCert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), caCert.get(), NID_subject_alt_name, serverAltNames(host));
    addExtension(cert.get(), caCert.get(), NID_authority_key_identifier, "keyid:always");
    if (!X509_sign(cert.get(), caKey.get(), EVP_sha256())) failWith("cannot sign " + host);
    return writeServer(dir_, fileStem(host), cert.get(), key.get());
}

CertificateFiles TestAuthority::selfSigned(const std::string& host) const {
    KeyPtr key = newKey();
    CertPtr cert = newCert(host, key.get(), nullptr);
    // Carries the same leaf extensions except key usage and authority key identifier; its issuer
    // is itself, so a verifier whose only anchor is the CA rejects it.
    addExtension(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), cert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), cert.get(), NID_subject_alt_name, serverAltNames(host));
    if (!X509_sign(cert.get(), key.get(), EVP_sha256())) failWith("cannot sign " + host);
    return writeServer(dir_, "self-signed-" + fileStem(host), cert.get(), key.get());
}

void TestAuthority::trustByDefault() const {
    // Overwrites any value already set for either variable.
    setenv("SSL_CERT_FILE", caFile_.c_str(), 1);
    // An empty directory of our own, so the system's hashed certificates are not consulted.
    setenv("SSL_CERT_DIR", dir_.c_str(), 1);
}

}  // namespace qm::test
