#pragma once

#include <string>

// How the web-service client reaches the broker. Filled by the caller (from the
// settings file or the environment); nothing here has a built-in value.
struct HttpSettings
{
    // PEM file of extra trusted certificate authorities, used besides the system's
    // roots (for a private CA). Certificates and host names are always verified.
    std::string caFile;
    // Proxy URL ("http://host:port") for the attempts after a direct connection has
    // failed. Empty: the proxy named by the environment (https_proxy, all_proxy,
    // honouring no_proxy), if any.
    std::string proxy;
};

// Limits of one request, in milliseconds. The connect limit covers name lookup,
// connection, proxy tunnel and TLS handshake; send and receive limit the time without
// progress while the request goes out and while the response comes in.
struct HttpTimeouts
{
    int connectMs = 60000;
    int sendMs = 30000;
    int receiveMs = 30000;
};

// How the streaming clients (prices and orders) reach the streaming server. 8-bit
// text as the streaming library takes it. The password is a secret: never logged.
struct StreamSettings
{
    std::string server;   // "host:port"
    std::string user;
    std::string password;
    std::string caFile;   // extra trusted CA (PEM) for a private CA; empty for none
};

// Settings of the trading core.
struct CoreSettings
{
    std::wstring endpointUrl;   // the web service's HTTPS URL
    std::wstring soapNamespace; // the service namespace URI
    HttpSettings http;
    StreamSettings stream;
};
