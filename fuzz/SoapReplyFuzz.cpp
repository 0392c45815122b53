// A SOAP reply of any text: the result is cut out and its entities decoded without
// fault, the decoded text is never longer than the text it came from, and the result
// splits into broker records.
#include "FuzzSupport.h"

#include "core/BrokerText.h"
#include "core/Soap.h"
#include "platform/base/Text.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring reply = platform::utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::wstring result = CSoap::ExtractResult(reply, "GetOrderList");
    vuka_fuzz::check(result.size() <= reply.size(), "a result is no longer than its reply");
    const std::wstring decoded = CSoap::DecodeXmlEntities(reply);
    vuka_fuzz::check(decoded.size() <= reply.size(), "decoding entities never lengthens text");
    SplitList(result);
    return 0;
}
