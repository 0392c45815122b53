#pragma once

// Streaming client library: a client connects to a streaming server over TLS, logs in,
// subscribes to message paths and receives the records pushed on them.
//
// Objects are reference counted: every object an operation returns carries one
// reference for the caller, who releases it when done (HVTRef does that). The events
// object given to the factory is not counted; it must outlive the client's Close (or
// its last Release).
//
// Threads: each client has one receive thread. All events of one client arrive on it,
// one at a time, in the server's order; the library holds none of its locks while it
// calls an event. Close (also from inside an event) stops the thread; once Close has
// returned no further event arrives.

#include <cstddef>
#include <utility>

#if defined(__GNUC__)
#define HVT_API __attribute__((visibility("default")))
#else
#define HVT_API
#endif

namespace HVTCPP {

// Error codes of HVTError::GetCode and of the status events.
enum HVTErrorCode : int {
    HVT_E_INVALID_ARGUMENT = 1,  // a null or oversized argument
    HVT_E_INVALID_SETTING = 2,   // server address missing or malformed, bad option
    HVT_E_NOT_CONNECTED = 3,     // the client is not open
    HVT_E_CONNECT_FAILED = 4,    // name lookup or TCP connect failed
    HVT_E_TLS = 5,               // TLS handshake or certificate/host verification failed
    HVT_E_LOGIN_REFUSED = 6,     // the server refused the user name or password
    HVT_E_TIMEOUT = 7,           // connect, login or keep-alive timed out
    HVT_E_PROTOCOL = 8,          // malformed or unexpected frame
    HVT_E_CONNECTION_LOST = 9,   // the peer closed or reset the connection
    HVT_E_WRONG_THREAD = 10,     // Open called from an event of the same client
    HVT_E_SERVER = 11,           // an error reported by the server
    HVT_E_INTERNAL = 12,
};

// Status values of HVTBasicEvents::OnStatus.
enum HVTStatus : int {
    HVT_STATUS_CONNECTED = 1,       // logged in; code 0
    HVT_STATUS_OPEN_FAILED = 2,     // Open failed; code is an HVTErrorCode
    HVT_STATUS_SERVER_ERROR = 3,    // the server reported an error; code is the server's
};

// Record kinds of HVTRecord::GetKind.
enum HVTRecordKind : int {
    HVT_RECORD_FIELDS = 2,          // a record of (name, value) fields
};

// Base of every library object.
class HVT_API HVTObject
{
public:
    virtual long AddRef() = 0;
    virtual long Release() = 0;   // frees the object at zero; returns the new count

protected:
    virtual ~HVTObject() = default;
};

// Returned by failing operations; a successful operation returns null.
class HVT_API HVTError : public HVTObject
{
public:
    virtual int GetCode() = 0;             // HVTErrorCode
    virtual const char* GetText() = 0;     // NUL-terminated, valid while the object lives
};

// Walks the fields of one record. Name and Value point into the record's data and are
// NOT NUL-terminated: use NameLength and ValueLength. They stay valid while the
// cursor (or its record or message) is referenced.
class HVT_API HVTFieldCursor : public HVTObject
{
public:
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool AtEnd() = 0;
    virtual const char* Name() = 0;
    virtual size_t NameLength() = 0;
    virtual const char* Value() = 0;
    virtual size_t ValueLength() = 0;
};

class HVT_API HVTRecord : public HVTObject
{
public:
    virtual int GetKind() = 0;                   // HVTRecordKind
    virtual HVTFieldCursor* GetFields() = 0;     // new cursor, positioned on the first field
};

// One pushed message: the path of its subscription and its records.
class HVT_API HVTMessage : public HVTObject
{
public:
    virtual const char* GetPath() = 0;           // NUL-terminated UTF-8
    virtual size_t GetPathLength() = 0;
    virtual HVTRecord* FirstRecord() = 0;        // null when the message has none
    virtual HVTRecord* NextRecord() = 0;         // the record after the last one returned; null after the last
};

class HVTClient;

// Events of a client, all delivered on the client's receive thread.
class HVT_API HVTBasicEvents
{
public:
    // A change of state: HVT_STATUS_CONNECTED after a successful Open,
    // HVT_STATUS_OPEN_FAILED (code = HVTErrorCode; a refused login gives
    // HVT_E_LOGIN_REFUSED), HVT_STATUS_SERVER_ERROR (code and text from the server).
    virtual void OnStatus(HVTClient* client, int status, int code, const char* text) = 0;
    // An open connection ended without Close: peer closed, network error, keep-alive
    // timeout or a malformed frame. The client stays usable: Open connects again.
    virtual void OnConnectionLost(HVTClient* client, HVTError* reason) = 0;

protected:
    virtual ~HVTBasicEvents() = default;
};

class HVT_API HVTClientEvents : public HVTBasicEvents
{
public:
    // Data pushed on a subscribed path. The message may be kept (AddRef) past the call.
    virtual void OnData(HVTClient* client, HVTMessage* message) = 0;
};

// The settings of a client; they take effect at the next Open.
class HVT_API HVTClientSettings : public HVTObject
{
public:
    virtual void SetOption(int option) = 0;            // client options; 0 (none) is the only value defined
    virtual void SetServer(const char* hostPort) = 0;  // "host:port", "[v6addr]:port"
    virtual void SetUser(const char* user) = 0;
    virtual void SetPassword(const char* password) = 0;
    virtual void SetCAFile(const char* path) = 0;      // extra trusted CA (PEM) for a private CA; null or "" for none
    virtual void SetConnectTimeout(int milliseconds) = 0;  // connect + TLS + login; default 10000
    virtual void SetPingInterval(int milliseconds) = 0;    // silence before a ping is sent; default 5000
    virtual void SetPingTimeout(int milliseconds) = 0;     // silence that ends the connection; default 15000

    // The texts stay valid until the same setting is set again.
    virtual int GetOption() = 0;
    virtual const char* GetServer() = 0;
    virtual const char* GetUser() = 0;
    virtual const char* GetCAFile() = 0;
};

class HVT_API HVTClient : public HVTObject
{
public:
    // Readies the client (TLS library set-up); called once right after creation.
    virtual void Prepare() = 0;
    // Ends the connection and the receive thread. From inside an event of this client
    // it only marks the client closed: no event follows, and the thread ends when the
    // event returns.
    virtual void Close() = 0;
    // True while the client is logged in and the connection is alive.
    virtual bool IsOpen() = 0;
    virtual HVTClientSettings* GetSettings() = 0;
    // Connects, verifies the server's certificate and host name, and logs in with the
    // settings; returns when logged in (null) or failed (an error). Already open: null.
    // The outcome is also reported by OnStatus.
    virtual HVTError* Open() = 0;
    // Queues a request to add (add = 1) or remove (add = 0) the subscription of a path,
    // with an optional field list; SubmitRequest sends the queued requests.
    virtual HVTError* AddSubscribeRequest(const char* path, int add, const char* fieldList) = 0;
    // Sends the requests queued since the last successful submit; fails when not open
    // (the requests then stay queued).
    virtual HVTError* SubmitRequest() = 0;
};

// Holds one reference of a library object and releases it.
template <class T>
class HVTRef
{
public:
    HVTRef() = default;
    explicit HVTRef(T* adopted) : m_p(adopted) {}     // takes over a returned reference
    HVTRef(const HVTRef& other) : m_p(other.m_p) { if (m_p) m_p->AddRef(); }
    HVTRef(HVTRef&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    HVTRef& operator=(HVTRef other) noexcept { std::swap(m_p, other.m_p); return *this; }
    ~HVTRef() { if (m_p) m_p->Release(); }

    static HVTRef retain(T* p) { if (p) p->AddRef(); return HVTRef(p); }
    void reset(T* adopted = nullptr) { HVTRef(adopted).swapWith(*this); }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    void swapWith(HVTRef& other) noexcept { std::swap(m_p, other.m_p); }
    T* m_p = nullptr;
};

} // namespace HVTCPP

// Creates a client whose events go to `events` (may be null); `reserved` must be 0.
// Returns the client with one reference, or null.
HVT_API HVTCPP::HVTClient* HVTDllCreateClient(HVTCPP::HVTClientEvents* events, int reserved);

// The factory's type, so that a user can be given another factory (a test fake).
using HVTCreateClientFunc = HVTCPP::HVTClient* (*)(HVTCPP::HVTClientEvents*, int);
