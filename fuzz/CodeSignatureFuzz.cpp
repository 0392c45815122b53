// A signature file of any content: it is read as a CMS structure without fault, and
// without the publisher's CA nothing it holds is ever valid.
#include "FuzzSupport.h"

#include "CodeSignature.h"

using vukaupdate::CCodeSignature;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const CCodeSignature signature(vuka_fuzz::scratchFolder() / "no-publisher-ca.pem");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The signature is the input; the content is its first half, so that a signature made
    // of its own content is tried too.
    const auto status = signature.verify(bytes.substr(0, size / 2), bytes);
    vuka_fuzz::check(status != CCodeSignature::Status::Valid, "nothing is valid without the CA");
    CCodeSignature::describe(status);
    CCodeSignature::isCode(bytes);
    return 0;
}
