/*
 * Builds the data a simulator starts with: users, accounts, contracts, rates, fills and orders.
 * The parts refer to one another by code: users name accounts, while fills and orders name an
 * account and a contract, so a code changed in one place has to be changed in the others.
 * orderOf() turns typed values into the text fields that make up an order.
 */
#include "brokersim/State.h"

#include "brokersim/BrokerText.h"

#include "platform/base/Numbers.h"

namespace brokersim {
namespace {

Contract contractOf(const char* code, const char* info, double pips, const char* feed, int lot, double bid,
                    double offer)
{
    return Contract{code, info, pips, feed, lot, bid, offer};
}

Order orderOf(int no, const char* acc, const char* code, int type, bool isBuy, double p, long long quantity,
              const char* st, const char* sub, const char* by)
{
    Order o;
    const int d = priceDecimals(code);
    // Each price field starts as a zero with the contract's decimals, so the ones a caller leaves
    // alone still hold a number. The order's own price is overwritten further down.
    for (int i : {OrderField::price, stop_loss_price, stop_earn_price, current_stop_price, trailing_order_price,
                  done_price, leg_done_price})
        o.f[i] = platform::formatFixed(0.0, d);
    o.f[order_code] = std::to_string(no);
    o.f[order_no] = std::to_string(no);
    o.f[accode] = std::string(acc);
    o.f[contract] = std::string(code);
    o.f[info4] = nowText();
    o.f[order_type] = std::to_string(type);
    o.f[info6] = std::string("F");
    o.f[buy] = std::string(isBuy ? "1" : "0");
    o.f[OrderField::price] = platform::formatFixed(p, d);
    o.f[qty] = std::to_string(quantity);
    o.f[info10] = std::string("0");
    o.f[order_pips] = std::string("-1");
    o.f[trailing_market_move] = std::string("-1");
    o.f[trailing_order_move] = std::string("-1");
    o.f[stop_pips] = std::string("0");
    o.f[status] = std::string(st);
    o.f[sub_status] = std::string(sub);
    o.f[info25] = std::string("0");
    o.f[isGTC] = std::string("1");
    o.f[AE] = std::string("AE01");
    o.f[created_by] = std::string(by);
    o.f[margin_deficit] = std::string("0");
    return o;
}

} // namespace

// Each call builds a new Seed whose times are those of the call.
Seed defaultSeed()
{
    Seed seed;
    // The user ae01 carries the code AE01, which the accounts A1001, A1002 and AE01 name. A2001 is
    // under AE02, for which no user is seeded.
    seed.users = {
        User{"super1", "super123", kSupervisor, "", {}, false, {}},
        User{"ae01", "ae0123", kAccountExecutive, "AE01", {}, false, {}},
        User{"client1", "client123", kClient, "", {"A1001"}, false, {}},
        User{"client2", "client223", kClient, "", {"A1002"}, false, {}},
        User{"frozen1", "frozen123", kClient, "", {"A2001"}, true, {}},
    };

    const std::map<std::string, Balance> balances = {
        {"BASE_HKD", {1000000.0, 0.0, 0.0}},
        {"CHF", {0.0, 0.0, 0.0}},
        {"JPY", {1000000.0, 0.0, 0.0}},
        {"USD", {100000.0, 0.0, 0.0}},
    };
    seed.accounts = {
        Account{"A1001", "Chan Tai Man", "AE01", "HKD", false, balances},
        Account{"A1002", "Lee Siu Ming", "AE01", "HKD", true, balances},
        Account{"A2001", "Wong Ka Fai", "AE02", "HKD", false, balances},
        // The account executive's own account: its code is his user id. The broker lists
        // it among his accounts, and it is the one account he may trade on.
        Account{"AE01", "Ho Wing Kei", "AE01", "HKD", false, balances},
    };

    // The last two values are bid and offer. EUR/USD starts 0.0002 apart, two steps of 0.0001, and
    // QuoteWalk keeps that spread as it moves the quote.
    seed.contracts = {
        contractOf("AUD/USD", "Australian Dollar", 0.0001, "FX.AUDUSD", 100000, 0.65812, 0.65832),
        contractOf("EUR/USD", "Euro", 0.0001, "FX.EURUSD", 100000, 1.08512, 1.08532),
        contractOf("GBP/USD", "British Pound", 0.0001, "FX.GBPUSD", 100000, 1.26405, 1.26430),
        contractOf("USD/CHF", "Swiss Franc", 0.0001, "FX.USDCHF", 100000, 0.88210, 0.88235),
        contractOf("USD/JPY", "Japanese Yen", 0.01, "FX.USDJPY", 100000, 151.230, 151.260),
        contractOf("XAG/USD", "Silver", 0.001, "BL.XAGUSD", 5000, 24.1500, 24.1800),
        contractOf("XAU/USD", "Gold", 0.01, "BL.XAUUSD", 100, 2035.50, 2036.00),
    };

    // Each rate is the worth of one unit in HKD, so the 1000000 JPY of a seeded balance come to
    // 51600 HKD.
    seed.rates = {{"AUD", 5.10}, {"CHF", 8.80}, {"EUR", 8.45}, {"GBP", 9.85},
                  {"HKD", 1.0},  {"JPY", 0.0516}, {"USD", 7.80}};

    // Taken once, so the fills and the finished order below carry the same time.
    const auto t = nowText();
    // On A1001 the XAU/USD fills come to 200 + 100 bought against 100 sold, a net 200. Fill 10003
    // belongs to the order of that number below and repeats its quantity and price.
    seed.fills = {
        Fill{9001, "A1001", "EUR/USD", true, 200000, 1.08000, t},
        Fill{9002, "A1001", "USD/JPY", false, 100000, 151.800, t},
        Fill{9003, "A1001", "XAU/USD", true, 200, 2020.50, t},
        Fill{9004, "A1001", "XAU/USD", false, 100, 2030.00, t},
        Fill{10003, "A1001", "XAU/USD", true, 100, 2031.00, t},
        Fill{9005, "A1002", "XAG/USD", true, 10000, 23.9000, t},
    };

    seed.orders.push_back(orderOf(10001, "A1001", "EUR/USD", 1, true, 1.08000, 100000, "OP", "XX", "client1"));
    seed.orders.push_back(orderOf(10002, "A1002", "XAG/USD", 1, false, 24.5000, 5000, "PA", "XX", "client2"));
    // This order is already done, so it needs fields that orderOf() leaves unset or at zero. Its
    // stop loss of 2010.00 lies below the buying price of 2031.00.
    Order combo = orderOf(10003, "A1001", "XAU/USD", 4, true, 2031.00, 100, "DN", "OS", "client1");
    combo.f[stop_loss_price] = std::string("2010.00");
    combo.f[stop_trigger_side] = std::string("B");
    combo.f[done_price] = std::string("2031.00");
    combo.f[done_time] = t;
    seed.orders.push_back(combo);
    // Must stay above the highest number used here, 10003, or a new order would share a number
    // with a seeded one.
    seed.nextOrderNo = 10004;
    return seed;
}

} // namespace brokersim
