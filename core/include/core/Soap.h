#pragma once

#include "core/CoreSettings.h"
#include "core/Export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class WinHttpClient;

// One web-method call: the method, the service namespace and the parameters in the
// order they were added, all as UTF-8 text.
class VUKA_CORE_API CSoapRequest
{
public:
    CSoapRequest(std::string method, std::string serviceNamespace);

    void AddParameter(std::string name, const std::wstring& value);
    // int and long parameters: the wire carries them as signed 32-bit numbers.
    void AddParameter(std::string name, std::int32_t value);
    void AddParameter(std::string name, std::int16_t value);
    // Six significant digits in the general format ("1234.57", "-1", "0").
    void AddParameter(std::string name, double value);

    const std::string& method() const { return m_method; }
    const std::string& serviceNamespace() const { return m_namespace; }
    const std::vector<std::pair<std::string, std::string>>& parameters() const { return m_parameters; }

    // A call that changes nothing at the broker (a getter, the heartbeat, history) may
    // go over a kept-alive connection and be sent again when that connection was closed.
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool readOnly() const { return m_readOnly; }

private:
    bool m_readOnly = false;
    std::string m_method;
    std::string m_namespace;
    std::vector<std::pair<std::string, std::string>> m_parameters;
};

// SOAP 1.1 client of one endpoint: builds the envelope, posts it and extracts the
// method's result text. Calls are serialized by one lock; results are copies.
class VUKA_CORE_API CSoap
{
public:
    explicit CSoap(HttpSettings http = {}, HttpTimeouts timeouts = {});
    virtual ~CSoap();
    CSoap(const CSoap&) = delete;
    CSoap& operator=(const CSoap&) = delete;

    // Replaces the HTTP client by a new one for the URL.
    void SetUrl(const std::wstring& url);
    std::wstring GetUrl() const;

    // The method's result text, entities decoded; empty when the call failed in any way
    // (unreachable endpoint, not a SOAP reply, a fault, no result element).
    virtual std::wstring Invoke(const CSoapRequest& request);

    // The request body exactly as it is sent.
    std::string BuildEnvelope(const CSoapRequest& request) const;
    // The extra header lines of a request whose envelope has the given byte length.
    static std::wstring BuildHeaders(const CSoapRequest& request, std::size_t envelopeBytes);
    // The result text of `method` in a reply (empty when the reply is not the method's
    // SOAP response).
    static std::wstring ExtractResult(const std::wstring& reply, const std::string& method);
    // The same, cut out of the reply in place: a large reply is never copied.
    static std::wstring ExtractResult(std::wstring&& reply, const std::string& method);
    // Replaces the five predefined entities and numeric character references.
    static std::wstring DecodeXmlEntities(std::wstring_view text);

    static constexpr const char* kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";
    static constexpr const char* kXsdNamespace = "http://www.w3.org/2001/XMLSchema";
    static constexpr const char* kSoapNamespace = "http://schemas.xmlsoap.org/soap/envelope/";

protected:
    // Held for each call; subclasses take it to keep state consistent with the calls.
    std::recursive_mutex& CallLock() const { return m_callLock; }
    // Whether the last call got no complete reply after its request may have reached the
    // server: the server may have acted on it. Read under the call lock.
    bool LastCallUnanswered() const { return m_lastCallUnanswered; }
    void ForgetLastCall() { m_lastCallUnanswered = false; }

private:
    HttpSettings m_http;
    HttpTimeouts m_timeouts;
    std::unique_ptr<WinHttpClient> m_client;
    std::wstring m_url;
    std::string m_xsi;
    std::string m_xsd;
    std::string m_soap;
    mutable std::recursive_mutex m_callLock;
    bool m_lastCallUnanswered = false;
};
