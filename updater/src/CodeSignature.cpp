/*
 * Decides whether a file carries an acceptable signature, working from cheap checks to costly
 * ones. check looks at the first four bytes and stops at data files. For code, verifyFile loads
 * the file and its signature whole and hands both to verify, which does the cryptographic work on
 * memory alone. There the structure, signer count and digest are settled before the CA file is
 * opened, then the CMS check runs, and the signer's purpose comes last. The object's only state is
 * the CA path; the CA file is read again on each verification that gets that far, so a replaced CA
 * file takes effect without a new object.
 */
#include "CodeSignature.h"

#include "platform/base/AtomicFile.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace vukaupdate {

namespace fs = std::filesystem;

namespace {

struct BioFree { void operator()(BIO* b) const { BIO_free(b); } };
struct CmsFree { void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); } };
struct StoreFree { void operator()(X509_STORE* s) const { X509_STORE_free(s); } };
struct InfoStackFree
{
    // Frees the stack and the X509_INFO entries in it, because PEM_X509_INFO_read_bio hands both
    // to the caller.
    void operator()(STACK_OF(X509_INFO)* s) const { sk_X509_INFO_pop_free(s, X509_INFO_free); }
};
// Frees the stack but not its certificates: CMS_get0_signers returns a new container whose entries
// still belong to the CMS structure. Freeing them here too would release them twice.
struct CertStackFree { void operator()(STACK_OF(X509)* s) const { sk_X509_free(s); } };

using Bio = std::unique_ptr<BIO, BioFree>;

// The BIO reads straight from the given memory without copying it, so the bytes must outlive the
// returned object.
Bio memBio(std::string_view bytes)
{
    return Bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

// A store that trusts only the certificates of the publisher CA file.
std::unique_ptr<X509_STORE, StoreFree> loadPublisherStore(const fs::path& caFile)
{
    const auto pem = platform::readWholeFile(caFile);
    // A CA file above 1 MiB (1u << 20 = 1048576 bytes) is refused like an unreadable one; verify
    // turns each null result into NoPublisherCa.
    if (!pem || pem->empty() || pem->size() > (1u << 20))
        return nullptr;
    Bio bio = memBio(*pem);
    std::unique_ptr<STACK_OF(X509_INFO), InfoStackFree> infos(
        PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr));
    if (!infos)
        return nullptr;
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    int added = 0;
    for (int i = 0; i < sk_X509_INFO_num(infos.get()); ++i) {
        X509_INFO* info = sk_X509_INFO_value(infos.get(), i);
        // PEM entries without a certificate, such as keys, are skipped. The store takes its own
        // reference to each certificate added, so infos may be freed on return.
        if (info->x509 && X509_STORE_add_cert(store.get(), info->x509) == 1)
            ++added;
    }
    // Without this, a PEM file holding no certificate would give an empty store, and the failure
    // would be blamed on the signer instead of the CA file.
    if (added == 0)
        return nullptr;
    // The chain is checked here without the S/MIME purpose that CMS applies by default;
    // the signer's code-signing purpose is checked on its own afterwards.
    X509_STORE_set_purpose(store.get(), X509_PURPOSE_ANY);
    return store;
}

// The extended key usage must be present and name code signing. The flags are read first because
// the usage getters give a meaningful restriction only when the extension exists.
bool isForCodeSigning(X509* cert)
{
    if ((X509_get_extension_flags(cert) & EXFLAG_XKUSAGE) == 0)
        return false; // no extended key usage: not marked for code signing
    if ((X509_get_extended_key_usage(cert) & XKU_CODE_SIGN) == 0)
        return false;
    // Basic key usage is optional: a certificate without it is not restricted, but one that has it
    // must allow digital signatures.
    if (X509_get_extension_flags(cert) & EXFLAG_KUSAGE)
        return (X509_get_key_usage(cert) & KU_DIGITAL_SIGNATURE) != 0;
    return true;
}

} // namespace

CCodeSignature::CCodeSignature(fs::path publisherCaFile) : m_caFile(std::move(publisherCaFile)) {}

fs::path CCodeSignature::defaultCaFile(const fs::path& updaterFolder)
{
    return updaterFolder / "publisher-ca.pem";
}

fs::path CCodeSignature::signaturePathOf(const fs::path& file)
{
    // += extends the file name itself, so "tool.so" becomes "tool.so.sig"; the / operator would
    // make a path below the file, and replace_extension would lose ".so".
    fs::path sig = file;
    sig += ".sig";
    return sig;
}

bool CCodeSignature::isCode(std::string_view firstBytes)
{
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape. Input shorter than the marker simply compares unequal, since substr clamps the
    // length.
    return firstBytes.substr(0, 4) == std::string_view("\x7f" "ELF", 4) ||
           firstBytes.substr(0, 2) == "#!";
}

bool CCodeSignature::isCodeFile(const fs::path& file)
{
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return false;
    char head[4] = {};
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // Only the n bytes really read are passed on, so a two-byte file is judged by those two bytes
    // and not by the zero padding.
    return isCode(std::string_view(head, n));
}

std::string CCodeSignature::describe(Status status)
{
    // There is no default case, which lets a compiler warn when a new Status value has no text
    // here.
    switch (status) {
    case Status::Valid: return "valid signature";
    case Status::NotCode: return "data file";
    case Status::Missing: return "signature missing";
    case Status::Malformed: return "signature malformed";
    case Status::WrongSigners: return "signature must have exactly one signer";
    case Status::WrongDigest: return "signature digest is not SHA-256";
    case Status::NotTrusted: return "signer not trusted by the publisher CA";
    case Status::WrongPurpose: return "signer certificate not for code signing";
    case Status::BadContent: return "file does not match its signature";
    case Status::NoPublisherCa: return "publisher CA missing or unreadable";
    }
    return "unknown";
}

CCodeSignature::Status CCodeSignature::check(const fs::path& file) const
{
    if (!isCodeFile(file))
        return Status::NotCode;
    return verifyFile(file, signaturePathOf(file));
}

CCodeSignature::Status CCodeSignature::verifyFile(const fs::path& file, const fs::path& signature) const
{
    // The signature is read first, so an unsigned file reports Missing even when its content
    // cannot be read either.
    const auto sig = platform::readWholeFile(signature);
    if (!sig)
        return Status::Missing;
    const auto content = platform::readWholeFile(file);
    if (!content)
        return Status::BadContent;
    return verify(*content, *sig);
}

CCodeSignature::Status CCodeSignature::verify(std::string_view content, std::string_view signatureDer) const
{
    // Errors left in this thread's OpenSSL queue by earlier calls must not be mistaken for the
    // result of CMS_verify below.
    ERR_clear_error();
    if (signatureDer.empty())
        return Status::Missing;
    if (signatureDer.size() > (1u << 20))
        return Status::Malformed;
    Bio sigBio = memBio(signatureDer);
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(d2i_CMS_bio(sigBio.get(), nullptr));
    // The signature must not embed content of its own: what gets verified has to be the caller's
    // content and nothing else.
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed ||
        CMS_is_detached(cms.get()) != 1) {
        ERR_clear_error();
        return Status::Malformed;
    }
    // The signer list, like the digest pointer below, is borrowed from cms and must not be freed.
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms.get());
    if (!signers || sk_CMS_SignerInfo_num(signers) != 1)
        return Status::WrongSigners;
    X509_ALGOR* digest = nullptr;
    CMS_SignerInfo_get0_algs(sk_CMS_SignerInfo_value(signers, 0), nullptr, nullptr, &digest, nullptr);
    if (!digest || OBJ_obj2nid(digest->algorithm) != NID_sha256)
        return Status::WrongDigest;

    auto store = loadPublisherStore(m_caFile);
    if (!store) {
        ERR_clear_error();
        return Status::NoPublisherCa;
    }
    Bio data = memBio(content);
    // No extra certificates are passed, so the signer's certificate has to come from the signature
    // itself, while its chain must end in store. CMS_BINARY keeps the content from being treated
    // as text.
    const int ok = CMS_verify(cms.get(), nullptr, store.get(), data.get(), nullptr, CMS_BINARY);
    if (ok != 1) {
        // The reason must be fetched before the queue is cleared. A failed chain gives NotTrusted;
        // other failures, such as a digest that does not match, give BadContent.
        const unsigned long err = ERR_peek_last_error();
        ERR_clear_error();
        return ERR_GET_REASON(err) == CMS_R_CERTIFICATE_VERIFY_ERROR ? Status::NotTrusted
                                                                     : Status::BadContent;
    }
    // The signers are known to CMS only after a successful CMS_verify, so this cannot move above
    // it.
    std::unique_ptr<STACK_OF(X509), CertStackFree> certs(CMS_get0_signers(cms.get()));
    if (!certs || sk_X509_num(certs.get()) != 1)
        return Status::WrongSigners;
    if (!isForCodeSigning(sk_X509_value(certs.get(), 0)))
        return Status::WrongPurpose;
    return Status::Valid;
}

} // namespace vukaupdate
