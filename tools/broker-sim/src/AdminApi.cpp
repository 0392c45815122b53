/*
 * Maps admin HTTP requests onto calls on a Simulator and its state, and answers in JSON. Handlers
 * read numbers through number() and integer(), check what they need before changing anything, and
 * finish through reply(), ok() or error(). The JSON is put together by hand, so free text has to
 * pass through jsonString() before it is joined in. The handlers share one Simulator, held by
 * reference.
 */
#include "AdminApi.h"

#include "brokersim/Simulator.h"

#include "platform/base/Numbers.h"

#include <httplib.h>

#include <sstream>

namespace brokersim {
namespace {

// Returns the text quoted and escaped as a JSON string. The loop variable is unsigned because a
// signed char would make bytes from 0x80 up negative and send them into the control character
// branch; as it is, UTF-8 sequences pass through byte by byte.
std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // JSON forbids raw control characters inside strings, so byte 0x01 is written as a
            // backslash, u and 0001. Those six characters and the terminator fit in buf.
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

const char* listenerName(Listener l)
{
    switch (l) {
    case Listener::Main: return "main";
    case Listener::Expired: return "expired";
    case Listener::WrongHost: return "wrong-host";
    }
    // Reached only for a value not listed above; the empty text keeps the result usable as a
    // string.
    return "";
}

// Joins pieces into one text (one append per piece).
std::string join(std::initializer_list<std::string_view> pieces)
{
    // The pieces are views that own nothing. Temporaries such as a to_string result live until the
    // caller's full expression ends, so the text has to be copied into out before returning.
    std::string out;
    for (auto piece : pieces)
        out.append(piece);
    return out;
}

void reply(httplib::Response& res, const std::string& json, int status = 200)
{
    res.status = status;
    res.set_content(join({json, "\n"}), "application/json");
}

// Answers with status 400 for bad parameters and also for failed lookups, such as an unknown order
// number.
void error(httplib::Response& res, const std::string& text)
{
    reply(res, join({"{\"error\":", jsonString(text), "}"}), 400);
}

void ok(httplib::Response& res) { reply(res, "{\"ok\":true}"); }

// An absent parameter gives nullopt without parsing, so callers test one optional for both a
// missing and an unreadable number.
std::optional<double> number(const httplib::Request& req, const char* name)
{
    return req.has_param(name) ? platform::parseDouble(req.get_param_value(name)) : std::nullopt;
}

std::optional<long long> integer(const httplib::Request& req, const char* name)
{
    return req.has_param(name) ? platform::parseInt(req.get_param_value(name)) : std::nullopt;
}

// Writes an order as a JSON array of strings in field order. There are no field names, so a reader
// has to go by position.
std::string orderJson(const Order& o)
{
    std::string out = "[";
    for (std::size_t i = 0; i < o.f.size(); ++i) {
        if (i)
            out += ',';
        out += jsonString(o.f[i]);
    }
    return out + "]";
}

} // namespace

// The lambdas keep a reference to sim, so it must outlive the server's use of these routes.
// httplib serves requests from worker threads, so handlers can run at the same time.
void installAdminRoutes(httplib::Server& server, Simulator& sim)
{
    server.Get("/status", [&sim](const httplib::Request&, httplib::Response& res) {
        reply(res, join({"{\"port\":", std::to_string(sim.port()), ",\"expiredPort\":", std::to_string(sim.expiredPort()),
                         ",\"wrongHostPort\":", std::to_string(sim.wrongHostPort()), ",\"adminPort\":",
                         std::to_string(sim.adminPort()), ",\"caFile\":", jsonString(sim.caFile().string()),
                         ",\"baseUrl\":", jsonString(sim.baseUrl()), ",\"namespace\":",
                         jsonString(sim.serviceNamespace()), ",\"refusing\":",
                         sim.refusingConnections() ? "true" : "false", "}"}));
    });

    // The log as it leaves the process: secret values are masked.
    server.Get("/requests", [&sim](const httplib::Request& req, httplib::Response& res) {
        // A "method" parameter narrows the log to that method; without one the whole log is
        // listed.
        const auto list = req.has_param("method") ? sim.requests(req.get_param_value("method")) : sim.requests();
        std::string out = "[";
        bool first = true;
        for (const auto& raw : list) {
            // Everything below has to read r, not raw, or masked values would appear in the
            // answer.
            const auto r = redacted(raw);
            out += first ? "" : ",";
            first = false;
            out += join({"{\"listener\":", jsonString(listenerName(r.listener)), ",\"method\":", jsonString(r.method),
                          ",\"soapAction\":", jsonString(r.soapAction), ",\"params\":["});
            // Parameters are written as name and value pairs rather than as an object, so their
            // order and repeated names survive: a=1 and a=2 become [["a","1"],["a","2"]].
            for (std::size_t i = 0; i < r.params.size(); ++i)
                out += join({i ? "," : "", "[", jsonString(r.params[i].first), ",", jsonString(r.params[i].second), "]"});
            out += join({"],\"body\":", jsonString(r.body), "}"});
        }
        reply(res, out + "]");
    });
    server.Post("/requests/clear", [&sim](const httplib::Request&, httplib::Response& res) {
        sim.clearRequests();
        ok(res);
    });

    server.Post("/fault", [&sim](const httplib::Request& req, httplib::Response& res) {
        // A missing kind reads as an empty string, which matches no fault name, so it is refused
        // just like an unknown kind.
        const auto kind = faultKindFromName(req.get_param_value("kind"));
        if (!kind || !req.has_param("method"))
            return error(res, "need method and kind (delay, close, error500, nocharset, unclosed, "
                              "selfclosing, bigbody, markup, reply)");
        // The numeric settings are optional: one that is missing or unreadable leaves the default
        // of Fault in place.
        Fault f;
        f.kind = *kind;
        if (auto v = integer(req, "delay_ms"))
            f.delay = std::chrono::milliseconds(*v);
        if (auto v = integer(req, "size"))
            f.size = static_cast<std::size_t>(*v);
        // FaultTable::take uses up a positive count and leaves a fault with zero or less in place
        // until it is cleared.
        if (auto v = integer(req, "times"))
            f.times = static_cast<int>(*v);
        // Unlike the numbers above, these two are set on each request: no "text" gives an empty
        // text, and anything but run=1 gives false.
        f.text = req.get_param_value("text");
        f.runMethod = req.get_param_value("run") == "1";
        // The method may be "*", the entry FaultTable::take falls back on when a method has none
        // of its own.
        sim.setFault(req.get_param_value("method"), f);
        ok(res);
    });
    server.Post("/fault/clear", [&sim](const httplib::Request& req, httplib::Response& res) {
        if (req.has_param("method"))
            sim.clearFault(req.get_param_value("method"));
        else
            sim.clearFaults();
        ok(res);
    });
    // Only on=1 turns refusing on. Any other value, or none, turns it off.
    server.Post("/refuse", [&sim](const httplib::Request& req, httplib::Response& res) {
        sim.setRefuseConnections(req.get_param_value("on") == "1");
        ok(res);
    });

    server.Post("/user", [&sim](const httplib::Request& req, httplib::Response& res) {
        User u;
        u.id = req.get_param_value("id");
        u.password = req.get_param_value("password");
        const auto type = integer(req, "type");
        // The range is checked while the value is still a long long, so the cast to int below
        // cannot change it. Types 0 to 2 are also the range that loadConfig and parseUserOption
        // accept.
        if (u.id.empty() || u.password.empty() || !type || *type < 0 || *type > 2)
            return error(res, "need id, password and type 0, 1 or 2");
        u.type = static_cast<int>(*type);
        u.aeCode = req.get_param_value("ae");
        // Splits at commas and drops empty items. Blanks are kept, unlike in commaList of the
        // config reader: "A1, A2" gives "A1" and " A2".
        std::stringstream accounts(req.get_param_value("accounts"));
        for (std::string a; std::getline(accounts, a, ',');)
            if (!a.empty())
                u.accounts.push_back(a);
        u.suspended = req.get_param_value("suspended") == "1";
        sim.state().addUser(u);
        ok(res);
    });
    server.Post("/contract", [&sim](const httplib::Request& req, httplib::Response& res) {
        Contract c;
        c.code = req.get_param_value("code");
        c.info = req.get_param_value("info");
        c.feedSymbol = req.get_param_value("feed");
        const auto pips = number(req, "pips");
        const auto lot = integer(req, "lot");
        const auto bid = number(req, "bid");
        const auto offer = number(req, "offer");
        // The tests on the optionals ask whether a number was given, not whether it differs from
        // zero. The info text is not required.
        if (c.code.empty() || c.feedSymbol.empty() || !pips || !lot || !bid || !offer)
            return error(res, "need code, feed, pips, lot, bid and offer");
        c.pips = *pips;
        c.lotSize = static_cast<int>(*lot);
        c.bid = *bid;
        c.offer = *offer;
        sim.state().addContract(c);
        ok(res);
    });
    server.Post("/quote", [&sim](const httplib::Request& req, httplib::Response& res) {
        const auto bid = number(req, "bid");
        const auto offer = number(req, "offer");
        // The order matters: setQuote runs only once both prices are known to be there, so the
        // dereferences are valid. Its false result gets the same 400 answer as a missing price.
        if (!bid || !offer || !sim.state().setQuote(req.get_param_value("contract"), *bid, *offer))
            return error(res, "need a known contract, bid and offer");
        ok(res);
    });

    server.Get("/orders", [&sim](const httplib::Request&, httplib::Response& res) {
        std::string out = "[";
        bool first = true;
        for (const auto& o : sim.state().orders()) {
            out += join({first ? "" : ",", orderJson(o)});
            first = false;
        }
        reply(res, out + "]");
    });
    // The price is handed on as an optional, so leaving it out is not an error here; executeOrder
    // then receives nullopt. The number is required.
    server.Post("/order/execute", [&sim](const httplib::Request& req, httplib::Response& res) {
        const auto no = integer(req, "no");
        const auto price = number(req, "price");
        if (!no || !sim.state().executeOrder(static_cast<int>(*no), price))
            return error(res, "no working order or leg with that number");
        ok(res);
    });
    server.Post("/order/reject", [&sim](const httplib::Request& req, httplib::Response& res) {
        const auto no = integer(req, "no");
        // Only the number is required; a missing "reason" or "by" is passed as an empty string.
        if (!no || !sim.state().rejectOrder(static_cast<int>(*no), req.get_param_value("reason"), req.get_param_value("by")))
            return error(res, "no working order with that number");
        ok(res);
    });
    server.Post("/order/reject-leg", [&sim](const httplib::Request& req, httplib::Response& res) {
        const auto no = integer(req, "no");
        if (!no || !sim.state().rejectLeg(static_cast<int>(*no)))
            return error(res, "no working second leg with that number");
        ok(res);
    });
    server.Post("/order/status", [&sim](const httplib::Request& req, httplib::Response& res) {
        const auto no = integer(req, "no");
        // As in the other order routes, the number is tested first, so the state is not touched
        // when it is missing.
        if (!no || !sim.state().setOrderStatus(static_cast<int>(*no), req.get_param_value("status"), req.get_param_value("sub")))
            return error(res, "no order with that number");
        ok(res);
    });
    server.Post("/logout-all", [&sim](const httplib::Request&, httplib::Response& res) {
        sim.state().logOutEveryone();
        ok(res);
    });
}

} // namespace brokersim
