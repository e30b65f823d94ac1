#pragma once
// A certificate authority made at test time, so TLS tests trust exactly what they issue and never
// depend on certificates kept in the tree.
//
//   qm::test::TestAuthority ca;                           // key + self-signed CA cert, in a temp dir
//   qm::test::CertificateFiles srv = ca.issue("localhost"); // server cert signed by the CA
//   setenv("SSL_CERT_FILE", ca.caFile().c_str(), 1);      // OpenSSL's default trust store = the CA
//   // give srv.certFile / srv.keyFile to the TLS server (or to Prosody's ssl settings)
//
// Everything is written as PEM into one temporary directory that the authority owns and removes
// when it is destroyed, so keep it alive as long as the files are used. Keys are EC P-256.

#include <string>

namespace qm::test {

// Paths of one certificate (PEM, leaf only) and its unencrypted private key (PEM, PKCS#8).
struct CertificateFiles {
    std::string certFile;
    std::string keyFile;
};

class TestAuthority {
public:
    // Generates the authority's key and self-signed certificate in a fresh temporary directory.
    explicit TestAuthority(const std::string& commonName = "QuillMere Test Authority");
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    // The authority's certificate, e.g. for SSL_CERT_FILE or a CA bundle option.
    const std::string& caFile() const { return caFile_; }
    // The temporary directory holding every file this authority wrote.
    const std::string& directory() const { return dir_; }

    // A server certificate for `host`, signed by this authority, valid for a day: subjectAltName
    // DNS:host, plus IP:127.0.0.1 for "localhost" and IP:host when host is an IPv4 or IPv6
    // literal. Files are named after the host; issuing the same host again overwrites them.
    CertificateFiles issue(const std::string& host) const;

    // A server certificate for `host` that signs itself (no authority trusts it), written into
    // this authority's directory.
    CertificateFiles selfSigned(const std::string& host) const;

    // Sets SSL_CERT_FILE to caFile() and SSL_CERT_DIR to directory(), so OpenSSL's default verify paths
    // trust only this authority. Call before any thread that might read the environment starts.
    void trustByDefault() const;

private:
    std::string dir_;
    std::string caFile_;
    std::string caKeyFile_;
};

}  // namespace qm::test
