// Quotes from the core's dispatch thread while the user-interface thread inserts and
// removes rows: the listeners keep only values and hand them over; run under
// ThreadSanitizer.
#include "support/PaneHarness.h"

#include "../ContractListWnd.h"
#include "../WorkingOrderWnd.h"
#include "OrderFixtures.h"

#include <GlentaCtrl/GlentaListCtrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace pane_test;

// Both ASSERT checks come before the thread starts, because a fatal return past a joinable
// std::thread would end the program.
TEST(PaneThreads, QuotesArriveWhileRowsComeAndGo)
{
    PaneHarness h;
    auto* working = h.pane<CWorkingOrderWnd>(PaneKind::WorkingOrders);
    auto* board = h.pane<CContractListWnd>(PaneKind::PriceBoard);
    ASSERT_NE(working, nullptr);
    ASSERT_NE(board, nullptr);
    const std::wstring contracts[] = {L"EUR/USD", L"USD/JPY", L"GBP/USD"};
    for (const auto& c : contracts) {
        h.core.setQuote(c, 5, L"1.20000");
        h.core.setQuote(c, 6, L"1.20020");
    }
    std::atomic<bool> stop{false};
    IWHClientAdapter* listeners[] = {working->QuoteListener(), board->QuoteListener()};
    std::thread dispatch([&] {
        int i = 0;
        while (!stop.load()) {
            const std::wstring& c = contracts[i % 3];
            const std::wstring value = (i % 2) ? L"1.20010" : L"1.20000";
            h.core.setQuote(c, 5, value);
            // The notice lives on this thread's stack for one turn only. Index i runs through both
            // fields for each contract every six turns: i = 4 gives USD/JPY, field 5, 1.20000.
            CFidData quote{c, static_cast<std::int16_t>(5 + (i % 2)), value};
            for (IWHClientAdapter* l : listeners)
                l->ReceiveWHData(&quote);
            ++i;
        }
    });
    for (int round = 0; round < 200; ++round) {
        auto o = MakeOrder(std::to_wstring(round % 7 + 1), round % 2 ? 3 : 1, round % 3 ? 1 : 0);
        o.contract = contracts[round % 3];
        o.stop_loss_price = L"1.19990";
        if (round % 4 == 3)
            working->RemoveOrder(o);
        else
            working->InsertOrder(o);
        // Each contract goes in on a round ending in 0 and out five rounds later: USD/JPY at 10
        // and 15.
        if (round % 10 == 0)
            board->InsertContract(contracts[(round / 10) % 3]);
        if (round % 10 == 5)
            board->RemoveContract(contracts[(round / 10) % 3]);
        QApplication::processEvents();
    }
    // The thread uses the panes, the core and these locals by reference, so it must be joined
    // before any of them is destroyed.
    stop = true;
    dispatch.join();
    PaneHarness::pump();
    EXPECT_LE(board->list().GetItemCount(), 3);
}
