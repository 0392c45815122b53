/*
 * Tests issued certificates by running OpenSSL's own verification on them. The verify helper
 * builds a fresh store and context for each call, so no trust carries over between checks, and it
 * returns the error code so that a test can tell why a certificate was refused. The tests cover
 * names, validity, foreign issuers, options and PEM round trips.
 */
#include "platform/pki/Certificates.h"

#include <gtest/gtest.h>

#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

using namespace platform::pki;

// The verification error for leaf against a store that trusts only ca (X509_V_OK when it
// verifies), checked for the given host name or IP address.
int verify(const Certificate& leaf, const Certificate& ca, const std::string& host = {}, bool isIp = false)
{
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
    X509_STORE_add_cert(store.get(), ca.cert());
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), X509_STORE_CTX_free);
    // The null last argument means no intermediate certificates: the leaf has to chain directly to
    // the one in the store.
    X509_STORE_CTX_init(ctx.get(), store.get(), leaf.cert(), nullptr);
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
    // The name goes into the verification parameters before X509_verify_cert runs, so a mismatch
    // comes back as a verification error. An empty host skips the name check.
    if (isIp)
        X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    else if (!host.empty())
        X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
    return X509_verify_cert(ctx.get()) == 1 ? X509_V_OK : X509_STORE_CTX_get_error(ctx.get());
}

TEST(PkiCertificates, IssuedLeafVerifiesForItsNamesOnly)
{
    const CertificateAuthority ca("Pki Test CA");
    const Certificate leaf = ca.issue();
    struct Case { const char* host; bool isIp; int expected; };
    const Case cases[] = {
        {"localhost", false, X509_V_OK},
        {"127.0.0.1", true, X509_V_OK},
        {"other.example", false, X509_V_ERR_HOSTNAME_MISMATCH},
        {"127.0.0.2", true, X509_V_ERR_IP_ADDRESS_MISMATCH},
    };
    for (const auto& c : cases)
        EXPECT_EQ(verify(leaf, ca.certificate(), c.host, c.isIp), c.expected) << c.host;
}

TEST(PkiCertificates, ExpiredSelfSignedAndForeignLeavesFail)
{
    const CertificateAuthority ca;
    CertificateOptions expired;
    // Valid from ten days ago until one day ago, so only the end of the period is violated.
    expired.validFromSeconds = -10 * 86400;
    expired.validUntilSeconds = -86400;
    EXPECT_EQ(verify(ca.issue(expired), ca.certificate()), X509_V_ERR_CERT_HAS_EXPIRED);
    EXPECT_EQ(verify(makeSelfSigned(), ca.certificate()), X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT);
    // The different authority name matters: the leaf's issuer is looked up by name and is not
    // found in the store.
    EXPECT_EQ(verify(CertificateAuthority("Stranger CA").issue(), ca.certificate()),
              X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
}

TEST(PkiCertificates, NamesAndExtendedKeyUsageFollowTheOptions)
{
    const CertificateAuthority ca;
    CertificateOptions options;
    // With no common name set, the first DNS name is used as CN, which the comparison below relies
    // on.
    options.dnsNames = {"stream.example"};
    options.ipAddresses.clear();
    options.extendedKeyUsage = "codeSigning";
    const Certificate leaf = ca.issue(options);
    char cn[64] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(leaf.cert()), NID_commonName, cn, sizeof cn);
    EXPECT_STREQ(cn, "stream.example");
    EXPECT_TRUE(X509_get_extended_key_usage(leaf.cert()) & XKU_CODE_SIGN);
    EXPECT_FALSE(X509_get_extended_key_usage(leaf.cert()) & XKU_SSL_SERVER);

    options.extendedKeyUsage.clear();
    EXPECT_EQ(X509_get_extended_key_usage(ca.issue(options).cert()), UINT32_MAX);  // no extension
}

TEST(PkiCertificates, PemRoundTripsAndAMismatchedKeyIsRefused)
{
    const CertificateAuthority ca;
    const Certificate& original = ca.certificate();
    const Certificate loaded = Certificate::fromPem(original.certificatePem(), original.privateKeyPem());
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(X509_cmp(loaded.cert(), original.cert()), 0);
    // A leaf issued with the reloaded key verifies against the original authority, which shows
    // that the key survived the round trip as well.
    EXPECT_EQ(verify(CertificateAuthority(loaded).issue(), original), X509_V_OK);

    // A valid key, but for another certificate: both texts parse and only the key comparison
    // fails.
    const Certificate other = makeSelfSigned();
    EXPECT_TRUE(Certificate::fromPem(original.certificatePem(), other.privateKeyPem()).isNull());
    EXPECT_TRUE(Certificate::fromPem("not a certificate", original.privateKeyPem()).isNull());
}

} // namespace
