// The test authority's certificates must verify exactly as a TLS client with the authority as
// its only trust anchor would judge them; the relay tests rely on that.
#include "test_authority.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>

namespace qm::test {
namespace {

X509* readCert(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return nullptr;
    X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return cert;
}

// X509_V_OK when `certFile` chains to the authority and names `host`.
int verify(const TestAuthority& ca, const std::string& certFile, const std::string& host) {
    X509_STORE* store = X509_STORE_new();
    X509_STORE_load_file(store, ca.caFile().c_str());
    X509* cert = readCert(certFile);
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(ctx, store, cert, nullptr);
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx);
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
    int result = X509_verify_cert(ctx) == 1 ? X509_V_OK : X509_STORE_CTX_get_error(ctx);
    X509_STORE_CTX_free(ctx);
    X509_free(cert);
    X509_STORE_free(store);
    return result;
}

TEST(TestAuthority, IssuedCertificatesVerifyOnlyForTheirHost) {
    TestAuthority ca;
    auto localhost = ca.issue("localhost");
    auto other = ca.issue("other.example");
    auto self = ca.selfSigned("localhost");

    EXPECT_EQ(verify(ca, localhost.certFile, "localhost"), X509_V_OK);
    EXPECT_EQ(verify(ca, other.certFile, "other.example"), X509_V_OK);
    EXPECT_EQ(verify(ca, other.certFile, "localhost"), X509_V_ERR_HOSTNAME_MISMATCH);
    EXPECT_NE(verify(ca, self.certFile, "localhost"), X509_V_OK);
}

TEST(TestAuthority, RemovesItsDirectory) {
    std::string dir;
    {
        TestAuthority ca;
        dir = ca.directory();
        ca.issue("localhost");
        ASSERT_TRUE(std::filesystem::exists(ca.caFile()));
    }
    EXPECT_FALSE(std::filesystem::exists(dir));
}

}  // namespace
}  // namespace qm::test
