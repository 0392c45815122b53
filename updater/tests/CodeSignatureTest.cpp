#include "CodeSignature.h"
#include "TempDir.h"
#include "TestPki.h"

#include <gtest/gtest.h>

using namespace vukaupdate;
using Status = CCodeSignature::Status;
namespace fs = std::filesystem;

namespace {

class CodeSignatureTest : public ::testing::Test
{
protected:
    CodeSignatureTest() : checker(dir / "publisher-ca.pem")
    {
        publisher.writeCa(dir / "publisher-ca.pem");
    }

    Status checkWith(std::string_view content, std::string_view sig)
    {
        testpki::writeFile(dir / "prog", content);
        testpki::writeFile(dir / "prog.sig", sig);
        return checker.check(dir / "prog");
    }

    TempDir dir;
    testpki::Publisher publisher;
    CCodeSignature checker;
    const std::string program = testpki::elfProgram("1.0.0.1", "payload");
};

TEST_F(CodeSignatureTest, RecognisesProgramsAndScriptsByContent)
{
    EXPECT_TRUE(CCodeSignature::isCode(program));
    EXPECT_TRUE(CCodeSignature::isCode("#!/bin/sh\n"));
    EXPECT_FALSE(CCodeSignature::isCode("ELF"));
    EXPECT_FALSE(CCodeSignature::isCode("[LastUpdate]"));
    EXPECT_FALSE(CCodeSignature::isCode(""));
    EXPECT_EQ(CCodeSignature::signaturePathOf("/a/b/VUKA"), fs::path("/a/b/VUKA.sig"));
    EXPECT_EQ(CCodeSignature::defaultCaFile("/opt/x/Update"), fs::path("/opt/x/Update/publisher-ca.pem"));
}

TEST_F(CodeSignatureTest, ValidSignatureOfProgramAndScript)
{
    EXPECT_EQ(checkWith(program, publisher.sign(program)), Status::Valid);
    const std::string script = "#!/bin/sh\necho updated\n";
    EXPECT_EQ(checkWith(script, publisher.sign(script)), Status::Valid);
}

TEST_F(CodeSignatureTest, RejectedSignatures)
{
    testpki::Publisher foreign(testpki::Usage::CodeSigning, "Foreign");
    // Signers that claim the publisher's name or are chained from its CA but fail otherwise.
    const auto mailCert = publisher.issue("Mail", testpki::Usage::EmailProtection);
    const auto plainCert = publisher.issue("Plain", testpki::Usage::NoExtendedUsage);
    const auto selfSigned =
        platform::pki::makeSelfSigned(testpki::leafOptions("Test Publisher Code", testpki::Usage::CodeSigning));
    const auto second = publisher.issue("Second", testpki::Usage::CodeSigning);
    std::string tampered = program;
    tampered[tampered.size() - 1] ^= 0x01;
    const std::string good = publisher.sign(program);

    const struct
    {
        const char* what;
        std::string content;
        std::string sig;
        Status expected;
    } cases[] = {
        {"one byte tampered", tampered, good, Status::BadContent},
        {"foreign CA", program, foreign.sign(program), Status::NotTrusted},
        {"self-signed signer", program, testpki::signDetached(program, selfSigned.cert(), selfSigned.key()),
         Status::NotTrusted},
        {"e-mail purpose", program, testpki::signDetached(program, mailCert.cert(), mailCert.key()),
         Status::WrongPurpose},
        {"no extended usage", program, testpki::signDetached(program, plainCert.cert(), plainCert.key()),
         Status::WrongPurpose},
        {"truncated", program, good.substr(0, good.size() / 2), Status::Malformed},
        {"garbage", program, "not a signature", Status::Malformed},
        {"empty", program, "", Status::Missing},
        {"two signers", program,
         testpki::signDetached(program, publisher.signer.cert(), publisher.signer.key(),
                               second.cert(), second.key()),
         Status::WrongSigners},
        {"sha-512 digest", program,
         testpki::signDetached(program, publisher.signer.cert(), publisher.signer.key(), nullptr, nullptr,
                               EVP_sha512()),
         Status::WrongDigest},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkWith(c.content, c.sig), c.expected) << c.what;
}

TEST_F(CodeSignatureTest, MissingSignatureFile)
{
    testpki::writeFile(dir / "lonely", program);
    EXPECT_EQ(checker.check(dir / "lonely"), Status::Missing);
}

TEST_F(CodeSignatureTest, DataFilesNeedNoSignature)
{
    testpki::writeFile(dir / "lang_en.ini", "[LastUpdate]\nlast=1\n");
    EXPECT_EQ(checker.check(dir / "lang_en.ini"), Status::NotCode);
}

TEST_F(CodeSignatureTest, WithoutThePublisherCaNothingIsValid)
{
    CCodeSignature noCa(dir / "absent.pem");
    testpki::writeFile(dir / "prog", program);
    testpki::writeFile(dir / "prog.sig", publisher.sign(program));
    EXPECT_EQ(noCa.check(dir / "prog"), Status::NoPublisherCa);
    testpki::writeFile(dir / "broken.pem", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
    EXPECT_NE(CCodeSignature(dir / "broken.pem").check(dir / "prog"), Status::Valid);
}

} // namespace
