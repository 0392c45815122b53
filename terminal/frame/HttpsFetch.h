#pragma once

#include <string>

struct FetchResult
{
    bool ok = false;
    long status = 0;
    std::string body;
    std::string contentType;
    std::string error; // for the user; never holds secrets
};

// GET of an https URL with the server's certificate and host name verified against the
// system's roots plus an extra CA file (empty for none). Blocks: call it off the UI thread.
// Other schemes are refused. The body is cut at 4 MiB.
FetchResult HttpsGet(const std::string& url, const std::string& caFile, int timeoutMs = 15000);
