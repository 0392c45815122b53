/*
 * Checks how an instrument's store merges bars and ticks, notifies its registered users, forwards
 * history requests and disappears with its last holder. Data reaches the store either by a direct
 * merge call or through AddBars and AddTicks, which deliver by instrument code and have an effect
 * only while a store for that code is held. Most checks reduce the stored items to closes or
 * prices, so these values act as labels showing which item survived and where it stands. The last
 * test merges random input and compares the outcome with slow reference procedures that define the
 * expected result for duplicates.
 */
#include "DataFixtures.h"

#include "PIdxOriginalData.h"
#include "PIdxTeckData.h"
#include "PTimeFunc.h"

#include <wkl/common/PAutoRefCountedPtr.h>

#include <random>

using namespace datatest;

namespace {

using StorePtr = wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxOriginalData>;

// The code is passed both as first and as third argument, and lookups must use the same triple to
// find the store. The returned pointer keeps the store registered, so a test has to hold it for as
// long as it delivers data by code.
StorePtr NewStore(const std::string& code = "EURUSD")
{
    return StorePtr(PIndexDataManager::Instance()->GetOriginalData(code, "Tarvell", code));
}

// Times are not compared here; tests give their bars different closes so that one vector
// comparison covers count, order and replacement.
std::vector<double> Closes(const std::vector<PTTeckData>& bars)
{
    std::vector<double> out;
    for (const auto& b : bars)
        out.push_back(b.close);
    return out;
}


// A counting listener registered as a user of the store.
class Listener : public PIdxDataBase {
public:
    void Invalidate() override
    {
        // Counts first and then forwards, so the base class still does its own invalidation work.
        ++invalidations;
        PIdxDataBase::Invalidate();
    }
    void Update() override { ++updates; }
    int invalidations = 0;
    int updates = 0;
};

class PIdxOriginalDataTest : public DataTest {};

TEST_F(PIdxOriginalDataTest, BarMergeReplacesEqualTimesAndKeepsOrder)
{
    StorePtr store = NewStore();
    store->MergeBars({Bar(T(2013, 6, 1), 1), Bar(T(2013, 6, 2), 2), Bar(T(2013, 6, 3), 3)});
    // One input covers three cases: May 31 goes in front, June 2 overwrites 2 with 22, and June 4
    // is appended. The bars 1 and 3 have no counterpart and stay.
    store->MergeBars({Bar(T(2013, 5, 31), 0), Bar(T(2013, 6, 2), 22), Bar(T(2013, 6, 4), 4)});
    EXPECT_EQ(Closes(store->GetBars()), (std::vector<double>{0, 1, 22, 3, 4}));

    // Older input in front in input order, newer input appended.
    store->MergeBars({Bar(T(2013, 5, 1), -2), Bar(T(2013, 5, 2), -1)});
    store->MergeBars({Bar(T(2013, 7, 1), 5), Bar(T(2013, 7, 2), 6)});
    EXPECT_EQ(Closes(store->GetBars()), (std::vector<double>{-2, -1, 0, 1, 22, 3, 4, 5, 6}));
}

TEST_F(PIdxOriginalDataTest, BarDifferingOnlyInMillisecondIsInsertedBeside)
{
    StorePtr store = NewStore();
    store->MergeBars({Bar(T(2013, 6, 1, 10, 10, 10, 10), 1), Bar(T(2013, 6, 3, 10, 10, 10, 10), 3)});
    // Millisecond 11 against the stored 10 makes this a different time, so 2 lands between 1 and 3
    // instead of overwriting 1.
    store->MergeBars({Bar(T(2013, 6, 1, 10, 10, 10, 11), 2)});
    ASSERT_EQ(store->GetBars().size(), 3u);
    EXPECT_EQ(Closes(store->GetBars()), (std::vector<double>{1, 2, 3}));
    // The same date-time in all seven fields replaces.
    store->MergeBars({Bar(T(2013, 6, 1, 10, 10, 10, 10), 9)});
    EXPECT_EQ(Closes(store->GetBars()), (std::vector<double>{9, 2, 3}));
}

TEST_F(PIdxOriginalDataTest, UnsortedInputIsSortedBeforeMerging)
{
    StorePtr store = NewStore();
    store->MergeBars({Bar(T(2013, 6, 3), 3), Bar(T(2013, 6, 1), 1), Bar(T(2013, 6, 2), 2)});
    EXPECT_EQ(Closes(store->GetBars()), (std::vector<double>{1, 2, 3}));
    // Sorted, this input reads 0, 22, 5: one bar in front, one replacement on June 2 and one at
    // the end, while the stored 1 and 3 stay.
    store->MergeBars({Bar(T(2013, 6, 5), 5), Bar(T(2013, 5, 30), 0), Bar(T(2013, 6, 2), 22)});
    EXPECT_EQ(Closes(store->GetBars()), (std::vector<double>{0, 1, 22, 3, 5}));

    // Ticks: equal date-times keep their input order (stable).
    store->MergeTicks({Tick(T(2013, 6, 1, 10, 0, 1, 1), 2.0), Tick(T(2013, 6, 1, 10, 0, 0, 1), 1.0),
                       Tick(T(2013, 6, 1, 10, 0, 0, 1), 1.5)});
    EXPECT_EQ(Prices(Unpacked(store->GetTicks())), (std::vector<double>{1.0, 1.5, 2.0}));
    const auto stored = Unpacked(store->GetTicks());
    // The prices alone do not prove the order of the times. Less is strict, so the two ticks with
    // equal times still count as sorted.
    EXPECT_TRUE(std::is_sorted(stored.begin(), stored.end(),
                               [](const PTTickData& a, const PTTickData& b) { return PTimeFunc::Less()(a.time, b.time); }));
}

TEST_F(PIdxOriginalDataTest, TickRunReplacesStoredTicksOfItsTime)
{
    StorePtr store = NewStore();
    store->MergeTicks({Tick(T(2013, 6, 1, 10, 0, 0, 1), 1.0), Tick(T(2013, 6, 1, 10, 0, 0, 2), 2.0)});
    // The whole run takes the place of the single stored tick: 1.0 goes, and both 1.1 and 1.2 stay
    // because ticks sharing a time are not reduced to one.
    store->MergeTicks({Tick(T(2013, 6, 1, 10, 0, 0, 1), 1.1), Tick(T(2013, 6, 1, 10, 0, 0, 1), 1.2)});
    EXPECT_EQ(Prices(Unpacked(store->GetTicks())), (std::vector<double>{1.1, 1.2, 2.0}));

    // A run in the middle, one newer than everything, one older than everything.
    store->MergeTicks({Tick(T(2013, 6, 1, 9, 0, 0, 1), 0.5), Tick(T(2013, 6, 1, 10, 0, 0, 2), 2.1),
                       Tick(T(2013, 6, 1, 10, 0, 0, 2), 2.2), Tick(T(2013, 6, 1, 11, 0, 0, 1), 3.0)});
    // 1.1 and 1.2 survive because this input has no tick at their time; 2.0 is displaced by the
    // run 2.1, 2.2.
    EXPECT_EQ(Prices(Unpacked(store->GetTicks())), (std::vector<double>{0.5, 1.1, 1.2, 2.1, 2.2, 3.0}));
}

TEST_F(PIdxOriginalDataTest, TicksKeepTheirTimesExactlyAndTimesThatDoNotPackAreNotStored)
{
    StorePtr store = NewStore();
    // Listed in ascending time order, so that index i here matches index i in the sorted store.
    const std::vector<PTTickData> kept = {Tick(T(1900, 1, 1), 1.0, 1), Tick(T(2013, 6, 1, 10, 0, 0, 999), 2.0, 2),
                                          Tick(T(9999, 12, 31, 23, 59, 59, 999), 3.0, 3)};
    // The millisecond 1 << 24 (16777216) does not pack. That tick alone is left out; the others of
    // the same delivery are stored.
    store->MergeTicks({kept[2], Tick(T(2013, 6, 1, 10, 0, 0, 1u << 24), 9.0), kept[0], kept[1]});
    const std::vector<PTTickData> stored = Unpacked(store->GetTicks());
    ASSERT_EQ(stored.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(stored[i].time, kept[i].time);
        EXPECT_EQ(stored[i].price, kept[i].price);
        EXPECT_EQ(stored[i].volume, kept[i].volume);
    }
    // Nothing that packs: nothing changes and no change is recorded.
    const std::uint64_t version = store->GetTickVersion();
    // The input is not empty, so the emptiness assertion does not fire; it only becomes empty in
    // effect because minute 64 does not pack.
    store->MergeTicks({Tick(T(2013, 6, 1, 10, 64), 9.0)});
    EXPECT_EQ(store->GetTicks().size(), kept.size());
    EXPECT_EQ(store->GetTickVersion(), version);
}

TEST_F(PIdxOriginalDataTest, EmptyInputFailsAssertion)
{
    StorePtr store = NewStore();
    // The name, number and condition text are literals, so they must be changed together with the
    // assertion they describe.
    ExpectAssertion([&] { store->MergeBars({}); }, "PIdxData", 1556, "!teckDataArray.empty()");
    ExpectAssertion([&] { store->MergeTicks({}); }, "PIdxData", 1616, "!tickDataArray.empty()");
    EXPECT_TRUE(store->GetBars().empty());
    // Through the cache an empty delivery is simply nothing to merge.
    AddBars({});
    AddTicks({});
    EXPECT_TRUE(store->GetTicks().empty());
}

TEST_F(PIdxOriginalDataTest, MergesInvalidateTheirOwnUsers)
{
    StorePtr store = NewStore("DATE1");
    // Separate listeners show that a bar merge and a tick merge reach different user lists; the
    // counters add up over the whole test.
    Listener barUser, tickUser;
    store->AddBarUser(&barUser);
    store->AddTickUser(&tickUser);
    AddBars({Bar(T(2013, 6, 1), 1)}, "DATE1");
    EXPECT_EQ(barUser.invalidations, 1);
    EXPECT_EQ(tickUser.invalidations, 0);
    AddTicks({Tick(T(2013, 6, 1, 10, 0, 0, 1), 1)}, "DATE1");
    EXPECT_EQ(barUser.invalidations, 1);
    EXPECT_EQ(tickUser.invalidations, 1);

    // SetDate sends the update notice to the tick users of every store of the market.
    PIndexDataManager::Instance()->SetDate("Tarvell", "DATE1", T(2013, 6, 2));
    EXPECT_EQ(tickUser.updates, 1);
    EXPECT_EQ(barUser.updates, 0);
    PTDateTime date;
    EXPECT_TRUE(PIndexDataManager::Instance()->GetDate("Tarvell", "DATE1", date));
    EXPECT_EQ(date, T(2013, 6, 2));
    // The listeners are registered by address and are destroyed before the store, which was
    // declared earlier, so they have to be removed here. The checks above are all non-fatal, so a
    // failed one still reaches this point.
    store->RemoveBarUser(&barUser);
    store->RemoveTickUser(&tickUser);
}

TEST_F(PIdxOriginalDataTest, DataForAnInstrumentWithoutStoreIsDropped)
{
    AddTicks({Tick(T(2013, 6, 1, 10, 0, 0, 1), 1)});
    AddBars({Bar(T(2013, 6, 1), 1)});
    StorePtr store = NewStore();
    EXPECT_TRUE(store->GetTicks().empty());
    EXPECT_TRUE(store->GetBars().empty());
    // The same tick that was dropped above is now accepted, so the missing store was the reason
    // and not the tick.
    AddTicks({Tick(T(2013, 6, 1, 10, 0, 0, 1), 1)});
    EXPECT_EQ(store->GetTicks().size(), 1u);
    // Must come before the next NewStore call: assigning the new store directly would request it
    // while the old one is still registered.
    store = nullptr;
    // The store went with its last holder; opening again starts empty.
    EXPECT_EQ(PIndexDataManager::Instance()->FindOriginalData("EURUSD", "Tarvell", "EURUSD"), nullptr);
    store = NewStore();
    EXPECT_TRUE(store->GetTicks().empty());
}

TEST_F(PIdxOriginalDataTest, RequestsGoToTheHostOnlyWhenOneIsSet)
{
    StorePtr store = NewStore();
    PIndexDataManager::Instance()->SetHost(nullptr);
    store->RequestBars();
    store->RequestTicks();
    PIndexDataManager::Instance()->SetHost(&host);
    // Checked after the host is back, which also shows that requests made without a host are not
    // saved up and delivered later.
    EXPECT_TRUE(host.bars.empty());
    EXPECT_TRUE(host.ticks.empty());

    store->RequestBars();
    ASSERT_EQ(host.bars.size(), 1u);
    EXPECT_EQ(host.bars[0].code, "EURUSD");
    EXPECT_EQ(host.bars[0].source, "Tarvell");
    // With no bars stored there is no date to ask up to, so both ends stay zero.
    EXPECT_TRUE(host.bars[0].from.IsZero());
    EXPECT_TRUE(host.bars[0].to.IsZero());

    store->MergeBars({Bar(T(2013, 6, 2, 10, 10, 10, 10), 2), Bar(T(2013, 6, 3, 10, 10, 10, 10), 3)});
    store->MergeTicks({Tick(T(2013, 6, 3, 9, 0, 0, 1), 1), Tick(T(2013, 6, 3, 9, 1, 0, 1), 1)});
    store->RequestBars();
    store->RequestTicks();
    // The request ends at the oldest stored bar, June 2 and not June 3, so it asks for history
    // before what is already held. Ticks follow the same rule below.
    EXPECT_EQ(host.bars.back().to, T(2013, 6, 2, 10, 10, 10, 10));
    EXPECT_TRUE(host.bars.back().from.IsZero());
    EXPECT_EQ(host.ticks.back().to, T(2013, 6, 3, 9, 0, 0, 1));
}

// The merges are linear; check them against the step-by-step procedure they stand for
// (insert and overwrite with a walking position) on random ascending input.
std::vector<PTTeckData> StepwiseBars(std::vector<PTTeckData> stored, const std::vector<PTTeckData>& input)
{
    const PTimeFunc::Less less;
    // The input is taken as it is, so bars with equal times inside it all remain.
    if (stored.empty())
        return input;
    std::size_t j = 0;
    std::vector<PTTeckData> lead;
    while (j < input.size() && less(input[j].time, stored.front().time))
        lead.push_back(input[j++]);
    stored.insert(stored.begin(), lead.begin(), lead.end());
    // Everything before this position came from the input and is older than the former first bar,
    // so the search can start behind it.
    std::size_t pos = lead.size();
    for (; j < input.size(); ++j) {
        // The input ascends, so once one bar is newer than the last stored one, the rest is too
        // and goes in as a block, duplicates included.
        if (less(stored.back().time, input[j].time)) {
            stored.insert(stored.end(), input.begin() + static_cast<std::ptrdiff_t>(j), input.end());
            break;
        }
        while (pos < stored.size() && less(stored[pos].time, input[j].time))
            ++pos;
        // The position does not advance after a write, so a second input bar of the same time
        // overwrites the first: stored 1 with input 100, 101 at its time ends as 101. Of several
        // stored bars with that time, only the first is overwritten.
        if (pos < stored.size() && PTimeFunc::IsSameTime(stored[pos].time, input[j].time))
            stored[pos] = input[j];
        else
            stored.insert(stored.begin() + static_cast<std::ptrdiff_t>(pos), input[j]);
    }
    return stored;
}

// Differs from the bar procedure in the unit of replacement: all input ticks of one time replace
// all stored ticks of that time.
std::vector<PTTickData> StepwiseTicks(std::vector<PTTickData> stored, const std::vector<PTTickData>& input)
{
    const PTimeFunc::Less less;
    if (stored.empty())
        return input;
    std::size_t j = 0;
    std::vector<PTTickData> lead;
    while (j < input.size() && less(input[j].time, stored.front().time))
        lead.push_back(input[j++]);
    stored.insert(stored.begin(), lead.begin(), lead.end());
    std::size_t pos = lead.size();
    while (j < input.size()) {
        if (less(stored.back().time, input[j].time)) {
            stored.insert(stored.end(), input.begin() + static_cast<std::ptrdiff_t>(j), input.end());
            break;
        }
        // The half-open range from j to end is the run of input ticks sharing one time.
        std::size_t end = j;
        while (end < input.size() && PTimeFunc::IsSameTime(input[end].time, input[j].time))
            ++end;
        while (pos < stored.size() && less(stored[pos].time, input[j].time))
            ++pos;
        // Erasing moves the next tick into the same position, so the position stays put until no
        // tick of this time is left.
        while (pos < stored.size() && PTimeFunc::IsSameTime(stored[pos].time, input[j].time))
            stored.erase(stored.begin() + static_cast<std::ptrdiff_t>(pos));
        stored.insert(stored.begin() + static_cast<std::ptrdiff_t>(pos), input.begin() + static_cast<std::ptrdiff_t>(j),
                      input.begin() + static_cast<std::ptrdiff_t>(end));
        // Steps past the run just inserted. With stored 1.0, 2.0 and the run 1.1, 1.2 replacing
        // 1.0, the position becomes 2 and points at 2.0.
        pos += end - j;
        j = end;
    }
    return stored;
}

template <class Item>
std::vector<Item> RandomSorted(std::mt19937& rng, int n, double base)
{
    std::vector<Item> items;
    // Only 21 minutes times 3 milliseconds, 63 times in all, are possible, so equal times come up
    // both within one list and between two lists.
    std::uniform_int_distribution<unsigned> minute(0, 20), seq(1, 3);
    for (int i = 0; i < n; ++i) {
        Item item{};
        item.time = T(2013, 6, 1, 10, minute(rng), 0, seq(rng));
        // Decided at compile time, because the branch not taken names a member the other item type
        // need not have.
        if constexpr (std::is_same_v<Item, PTTickData>)
            item.price = base + i;
        else
            item.close = base + i;
        items.push_back(item);
    }
    // Stable, so items of equal time keep the order in which they were made, with rising values;
    // the merge result depends on that order.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return PTimeFunc::Less()(a.time, b.time); });
    return items;
}

TEST_F(PIdxOriginalDataTest, LinearMergesMatchTheStepwiseProcedure)
{
    // The fixed seed repeats the same sequence on each run, so a reported round can be reproduced.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> size(1, 12);
    for (int round = 0; round < 400; ++round) {
        StorePtr store = NewStore();
        // Lists hold at most 12 items, so stored values lie in 0 to 11 and input values in 100 to
        // 111, and a mismatch shows which side an item came from.
        auto storedBars = RandomSorted<PTTeckData>(rng, size(rng), 0);
        auto inputBars = RandomSorted<PTTeckData>(rng, size(rng), 100);
        store->MergeBars(storedBars);
        // Has to be computed before the merge below changes the store. It starts from the store's
        // own content, so only the second merge is compared.
        const auto expectedBars = StepwiseBars(store->GetBars(), inputBars);
        store->MergeBars(inputBars);
        ASSERT_EQ(Closes(store->GetBars()), Closes(expectedBars)) << "round " << round;

        auto storedTicks = RandomSorted<PTTickData>(rng, size(rng), 0);
        auto inputTicks = RandomSorted<PTTickData>(rng, size(rng), 100);
        store->MergeTicks(storedTicks);
        const auto expectedTicks = StepwiseTicks(Unpacked(store->GetTicks()), inputTicks);
        store->MergeTicks(inputTicks);
        ASSERT_EQ(Prices(Unpacked(store->GetTicks())), Prices(expectedTicks)) << "round " << round;
    }
    // Input that starts at the newest stored bar's date-time (a running bar replaced,
    // perhaps several times, perhaps with later bars after it).
    for (int round = 0; round < 200; ++round) {
        StorePtr store = NewStore();
        store->MergeBars(RandomSorted<PTTeckData>(rng, size(rng), 0));
        // A copy, since the merge below may change the bar it is read from.
        const PTDateTime newest = store->GetBars().back().time;
        std::vector<PTTeckData> input;
        for (const PTTeckData& bar : RandomSorted<PTTeckData>(rng, size(rng), 100))
            if (!PTimeFunc::Less()(bar.time, newest))
                input.push_back(bar);
        PTTeckData running{};
        running.time = newest;
        // Negative, so it cannot be confused with the stored or the random input closes.
        running.close = -1 - round;
        // One or two copies go in front. The input stays ascending because the filter above kept
        // nothing older than this time, and it is never empty, which MergeBars requires.
        input.insert(input.begin(), std::uniform_int_distribution<int>(1, 2)(rng), running);
        const auto expectedBars = StepwiseBars(store->GetBars(), input);
        store->MergeBars(input);
        ASSERT_EQ(Closes(store->GetBars()), Closes(expectedBars)) << "running round " << round;
    }
}

} // namespace
