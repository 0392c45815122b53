/*
 * Tests the COM runtime end to end against a real plugin module, along with GUID text and variant
 * ownership. The fixture points the runtime at a private registration file and registers the
 * plugin there, so class lookups in its tests go through that file. Most checks then create the
 * plugin's object and call it through IDispatch, comparing result codes, returned values and the
 * module's own answer on whether it may be unloaded.
 */
#include "TestPluginIds.h"

#include <platform/com/ClassRegistry.h>
#include <platform/com/ConnectionPoint.h>
#include <platform/com/Dispatch.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace platform::com;
using namespace comtest;
namespace fs = std::filesystem;

namespace {

// Each test gets its own registration file; the test plugin is registered into it.
class ComRuntime : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep test processes running at the same time out of
        // each other's folders.
        m_dir = fs::temp_directory_path() /
                ("comtest-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run with the same process id would bring in old
        // registrations.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        ::setenv("VUKA_COM_REGISTRY", (m_dir / "classes").c_str(), 1);
        // This must follow the setenv, or the plugin would be registered in the user's own file. A
        // failed assertion here also keeps the test body from running.
        ASSERT_EQ(registerServer(COM_TEST_PLUGIN), S_OK);
    }
    void TearDown() override
    {
        ::unsetenv("VUKA_COM_REGISTRY");
        fs::remove_all(m_dir);
    }

    // A failure is recorded but does not stop the test, so a caller that uses the pointer directly
    // should check it first.
    ComPtr<IDispatch> create()
    {
        ComPtr<IDispatch> d;
        EXPECT_EQ(createInstance(CLSID_TestObject, IDispatch::iid, d.putVoid()), S_OK);
        return d;
    }

    fs::path m_dir;
};

using DllCanUnloadNowFn = HRESULT (*)();
DllCanUnloadNowFn canUnload()
{
    // The module is already loaded by registerServer; ask it directly.
    void* h = ::dlopen(COM_TEST_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD never loads the module: the result is null if it is not in the process yet, so
    // callers assert on it.
    return h ? reinterpret_cast<DllCanUnloadNowFn>(::dlsym(h, "DllCanUnloadNow")) : nullptr;
}

} // namespace

TEST(Guid, ParsesAndFormatsBothForms)
{
    constexpr Guid g = Guid::fromLiteral("{DB2DD8F1-2EBF-47DE-A27E-E1ED9E2B97E9}");
    EXPECT_EQ(g.toString(), "{DB2DD8F1-2EBF-47DE-A27E-E1ED9E2B97E9}");
    // Lower case and missing braces give the same value; toString itself writes upper case with
    // braces.
    EXPECT_EQ(Guid::parse("db2dd8f1-2ebf-47de-a27e-e1ed9e2b97e9"), g);
    EXPECT_EQ(Guid::parse(g.toString()), g);
    // In order: no text, a last group one digit short, an underscore for a dash, a letter that is
    // not hexadecimal, and a closing brace without its opening one.
    for (const char* bad : {"", "{DB2DD8F1-2EBF-47DE-A27E-E1ED9E2B97E}", "{DB2DD8F1_2EBF-47DE-A27E-E1ED9E2B97E9}",
                            "{XB2DD8F1-2EBF-47DE-A27E-E1ED9E2B97E9}", "DB2DD8F1-2EBF-47DE-A27E-E1ED9E2B97E9}"})
        EXPECT_FALSE(Guid::parse(bad).has_value()) << bad;
}

TEST_F(ComRuntime, RegisterWritesClassProgIdAndTypeLibUnregisterKeepsTypeLib)
{
    ClassRegistry reg;
    const std::string clsKey = "CLSID\\" + CLSID_TestObject.toString();
    EXPECT_EQ(reg.inprocServer(CLSID_TestObject), fs::path(COM_TEST_PLUGIN));
    EXPECT_EQ(reg.value(clsKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(reg.value(clsKey + "\\ProgID"), kProgId);
    EXPECT_EQ(reg.classIdOf(kProgId), CLSID_TestObject);
    const std::string libKey = "TypeLib\\" + LIBID_TestLib.toString() + "\\1.0";
    EXPECT_EQ(reg.value(libKey), "Test Library");

    // True asks for unregistration. The plugin deletes the keys through its own ClassRegistry, so
    // reg, built earlier, has to notice a change made elsewhere.
    ASSERT_EQ(registerServer(COM_TEST_PLUGIN, true), S_OK);
    EXPECT_FALSE(reg.keyExists(clsKey));
    EXPECT_FALSE(reg.keyExists(kProgId));
    // unregisterClass removes only the CLSID and program id keys, so the library entry outlives
    // the class.
    EXPECT_TRUE(reg.keyExists(libKey));
    ComPtr<IDispatch> d;
    EXPECT_EQ(createInstance(CLSID_TestObject, IDispatch::iid, d.putVoid()), REGDB_E_CLASSNOTREG);
}

TEST_F(ComRuntime, UnknownClassAndMissingModuleAreReported)
{
    ComPtr<IDispatch> d;
    // Not registered at all.
    EXPECT_EQ(createInstance(Guid::fromLiteral("{00000000-1111-2222-3333-444444444444}"), IDispatch::iid,
                             d.putVoid()),
              REGDB_E_CLASSNOTREG);
    // Registered to the test module, which does not serve it.
    const Guid other = Guid::fromLiteral("{00000000-1111-2222-3333-555555555555}");
    ClassRegistry reg;
    // This entry alone is enough for the lookup to reach the module, whose DllGetClassObject then
    // turns down the unknown class id.
    reg.setValue("CLSID\\" + other.toString() + "\\InprocServer32", "", COM_TEST_PLUGIN);
    EXPECT_EQ(createInstance(other, IDispatch::iid, d.putVoid()), CLASS_E_CLASSNOTAVAILABLE);
    // Registered to a file that does not exist.
    reg.setValue("CLSID\\" + other.toString() + "\\InprocServer32", "", (m_dir / "missing.so").string());
    EXPECT_EQ(createInstance(other, IDispatch::iid, d.putVoid()), CO_E_DLLNOTFOUND);
    EXPECT_EQ(registerServer(m_dir / "missing.so"), CO_E_DLLNOTFOUND);
    // Registered to a FIFO or a folder: refused at once, nothing waits on the FIFO.
    ASSERT_EQ(::mkfifo((m_dir / "fifo.so").c_str(), 0600), 0);
    std::filesystem::create_directories(m_dir / "folder.so");
    // Both names exist on disk, so a check for mere existence would let them through.
    for (const char* name : {"fifo.so", "folder.so"}) {
        SCOPED_TRACE(name);
        reg.setValue("CLSID\\" + other.toString() + "\\InprocServer32", "", (m_dir / name).string());
        EXPECT_EQ(createInstance(other, IDispatch::iid, d.putVoid()), CO_E_DLLNOTFOUND);
        EXPECT_EQ(registerServer(m_dir / name), CO_E_DLLNOTFOUND);
    }
}

TEST_F(ComRuntime, CanUnloadOnlyWhenNoObjectOrLockIsLeft)
{
    auto fn = canUnload();
    ASSERT_NE(fn, nullptr);
    // Loading and registering leave nothing counted; only live objects and server locks keep the
    // module busy.
    EXPECT_EQ(fn(), S_OK);
    {
        ComPtr<IDispatch> d = create();
        ASSERT_TRUE(d);
        EXPECT_EQ(fn(), S_FALSE);
        ComPtr<IDispatch> copy = d;
        // Two pointers share one object, so dropping the first must not free the module yet.
        d.reset();
        EXPECT_EQ(fn(), S_FALSE);
    }
    // The plugin's factory still exists at this point, which shows that it does not count as a
    // user of the module.
    EXPECT_EQ(fn(), S_OK);
    ComPtr<IClassFactory> f;
    ASSERT_EQ(getClassObject(CLSID_TestObject, IClassFactory::iid, f.putVoid()), S_OK);
    // Holding the factory pointer is not enough to keep the module loaded; the explicit lock is
    // what counts, and each lock needs its unlock.
    f->LockServer(true);
    EXPECT_EQ(fn(), S_FALSE);
    f->LockServer(false);
    EXPECT_EQ(fn(), S_OK);
    // Any non-null outer object asks for aggregation, so the factory itself serves as one.
    ComPtr<IUnknown> outer(f.get());
    ComPtr<IDispatch> d;
    EXPECT_EQ(f->CreateInstance(outer.get(), IDispatch::iid, d.putVoid()), CLASS_E_NOAGGREGATION);
}

TEST_F(ComRuntime, ThrowingMethodGivesExceptionWithItsTextAndErrorInfo)
{
    ComPtr<IDispatch> d = create();
    ExcepInfo ex;
    // Reading takes the stored error away, so this call drops any left over that could pass for
    // the one expected below.
    getErrorInfo();
    // The text travels as an argument, is thrown inside the plugin as a C++ exception, and must
    // come back both in ex and in the stored error info.
    EXPECT_EQ(invokeMethod(d.get(), kFail, {Variant::bstr("'x' is not a valid floating point value")}, nullptr, &ex),
              DISP_E_EXCEPTION);
    EXPECT_EQ(toUtf8(ex.description), "'x' is not a valid floating point value");
    EXPECT_EQ(toUtf8(ex.source), kProgId);
    EXPECT_EQ(ex.scode, DISP_E_EXCEPTION);
    auto info = getErrorInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(toUtf8(info->description), "'x' is not a valid floating point value");
    EXPECT_FALSE(getErrorInfo().has_value()); // taken once
    // Unknown members and wrong counts are plain results.
    EXPECT_EQ(invokeMethod(d.get(), 99, {}), DISP_E_MEMBERNOTFOUND);
    // kAdd needs two arguments, and its count check comes before any argument is read.
    EXPECT_EQ(invokeMethod(d.get(), kAdd, {Variant::i4(1)}), DISP_E_BADPARAMCOUNT);
}

TEST_F(ComRuntime, SixthAdviseIsRefusedAndFreedSlotsAreReused)
{
    ComPtr<IDispatch> d = create();
    std::vector<ComPtr<IDispatch>> sinks;
    std::vector<std::uint32_t> cookies;
    // The plugin's connection point takes five sinks, so i = 0 to 4 succeed and i = 5 is refused.
    // The refused sink stays in the list for the retry below.
    for (int i = 0; i < 6; ++i) {
        sinks.push_back(makeEventSink(DIID_TestEvents, [](DISPID, DispParams&) { return S_OK; }));
        std::uint32_t c = 0;
        const HRESULT r = advise(d.get(), DIID_TestEvents, sinks.back().get(), &c);
        if (i < 5) {
            EXPECT_EQ(r, S_OK);
            cookies.push_back(c);
        } else {
            EXPECT_EQ(r, CONNECT_E_ADVISELIMIT);
        }
    }
    EXPECT_EQ(unadvise(d.get(), DIID_TestEvents, cookies[2]), S_OK);
    // A cookie is good for one disconnect; using it again is reported and touches no other sink.
    EXPECT_EQ(unadvise(d.get(), DIID_TestEvents, cookies[2]), CONNECT_E_NOCONNECTION);
    std::uint32_t c = 0;
    EXPECT_EQ(advise(d.get(), DIID_TestEvents, sinks[5].get(), &c), S_OK);
    // The freed slot gives out its old cookie again, so a caller must forget a cookie after
    // unadvise: it may now stand for someone else's sink.
    EXPECT_EQ(c, cookies[2]);
    // A sink that does not answer the event interface cannot connect.
    auto wrong = makeEventSink(Guid::fromLiteral("{00000000-1111-2222-3333-666666666666}"), {});
    d.reset();
    // The old object has all its slots taken; a fresh one makes sure that the refusal comes from
    // the sink's interface and not from the limit.
    d = create();
    EXPECT_EQ(advise(d.get(), DIID_TestEvents, wrong.get(), &c), CONNECT_E_CANNOTCONNECT);
}

TEST_F(ComRuntime, KeyPressSinksRunInSlotOrderAndCanSuppressTheKey)
{
    ComPtr<IDispatch> d = create();
    std::vector<std::string> order;
    // The event passes the key by reference, so what one sink writes is what the next one reads
    // and what the caller finally gets.
    auto sinkA = makeEventSink(DIID_TestEvents, [&](DISPID id, DispParams& p) {
        EXPECT_EQ(id, kOnKey);
        EXPECT_EQ(p.args.at(0).vt(), VT_BYREF | VT_I2);
        order.push_back(std::string("A").append(std::to_string(*p.args[0].i2RefValue())));
        *p.args[0].i2RefValue() = 'b';
        return S_OK;
    });
    auto sinkB = makeEventSink(DIID_TestEvents, [&](DISPID, DispParams& p) {
        order.push_back(std::string("B").append(std::to_string(*p.args[0].i2RefValue())));
        *p.args[0].i2RefValue() = 0;
        return S_OK;
    });
    std::uint32_t ca = 0, cb = 0;
    ASSERT_EQ(advise(d.get(), DIID_TestEvents, sinkA.get(), &ca), S_OK);
    ASSERT_EQ(advise(d.get(), DIID_TestEvents, sinkB.get(), &cb), S_OK);
    Variant r;
    ASSERT_EQ(invokeMethod(d.get(), kKeyPress, {Variant::i2('a')}, &r), S_OK);
    EXPECT_EQ(r.i2Value(), 0);
    // 'a' is 97, which A sees and replaces by 'b'; B then sees 98 and writes 0, the value
    // returned. The other order would log B97 first.
    EXPECT_EQ(order, (std::vector<std::string>{"A97", "B98"}));
    unadvise(d.get(), DIID_TestEvents, cb);
    ASSERT_EQ(invokeMethod(d.get(), kKeyPress, {Variant::i2('a')}, &r), S_OK);
    // With B gone nothing clears the key, so A's replacement comes back.
    EXPECT_EQ(r.i2Value(), 'b');
}

// Each row calls kTypes with eight arguments and gives the expected result code, the text listing
// the coerced values, and the index of the argument at fault. An index of ~0u means that none was
// named.
TEST_F(ComRuntime, ArgumentTypesCoerceAmongIntegersAndFailOtherwise)
{
    ComPtr<IDispatch> d = create();
    struct Row {
        const char* name;
        std::vector<Variant> args;
        HRESULT expected;
        const char* text;
        unsigned argErr;
    };
    // Every call builds a new list, so a row can change its arguments without affecting the
    // others.
    auto base = [] {
        return std::vector<Variant>{Variant::i2(2),   Variant::i4(-4),   Variant::int_(7), Variant::ui4(9),
                                    Variant::uint_(11), Variant::r8(1.5), Variant::boolean(true),
                                    Variant::bstr("s")};
    };
    std::vector<Row> rows;
    // The sixth field is the R8 times 100 as an integer: 1.5 gives 150.
    rows.push_back({"natural types", base(), S_OK, "2|-4|7|9|11|150|T|s", ~0u});
    {
        auto a = base(); // the terminal sends every number as I4
        a[0] = Variant::i4(2); a[2] = Variant::i4(7); a[3] = Variant::i4(9); a[4] = Variant::i4(11);
        // An integer is accepted where R8 is wanted; 3 becomes 3.0 and is listed as 300.
        a[5] = Variant::i4(3);
        rows.push_back({"all numbers as I4", a, S_OK, "2|-4|7|9|11|300|T|s", ~0u});
    }
    {
        auto a = base();
        a[1] = Variant::ui4(5); a[2] = Variant::uint_(6); a[3] = Variant::int_(8);
        rows.push_back({"unsigned into signed and back", a, S_OK, "2|5|7|8|11|150|T|s", ~0u});
        rows.back().text = "2|5|6|8|11|150|T|s";
    }
    {
        auto a = base();
        // UI4 starts at 0. The 3 in the row is the zero-based position of this argument.
        a[3] = Variant::i4(-1);
        rows.push_back({"negative into UI4", a, DISP_E_OVERFLOW, "", 3});
    }
    {
        auto a = base();
        // 0x80000000 is 2147483648, one more than I4 can hold.
        a[1] = Variant::ui4(0x80000000u);
        rows.push_back({"too big for I4", a, DISP_E_OVERFLOW, "", 1});
    }
    {
        auto a = base();
        a[0] = Variant::i4(40000);
        rows.push_back({"too big for I2", a, DISP_E_OVERFLOW, "", 0});
    }
    {
        auto a = base();
        a[7] = Variant::i4(1);
        rows.push_back({"number for BSTR", a, DISP_E_TYPEMISMATCH, "", 7});
    }
    {
        auto a = base();
        a[1] = Variant::bstr("12");
        rows.push_back({"BSTR for I4", a, DISP_E_TYPEMISMATCH, "", 1});
    }
    {
        auto a = base();
        // Even a whole number such as 1.0 is refused: R8 is never rounded or cut to an integer.
        a[1] = Variant::r8(1.0);
        rows.push_back({"R8 for I4", a, DISP_E_TYPEMISMATCH, "", 1});
    }
    {
        auto a = base();
        // The count is checked before any argument is converted, so no index is reported.
        a.pop_back();
        rows.push_back({"one argument short", a, DISP_E_BADPARAMCOUNT, "", ~0u});
    }
    for (auto& row : rows) {
        DispParams p{row.args};
        Variant r;
        // Preset to a value that no index has, so a call that leaves it alone can be told from one
        // that names argument 0.
        unsigned argErr = ~0u;
        EXPECT_EQ(d->Invoke(kTypes, DISPATCH_METHOD, p, &r, nullptr, &argErr), row.expected) << row.name;
        EXPECT_EQ(argErr, row.argErr) << row.name;
        if (row.expected == S_OK) {
            EXPECT_EQ(toUtf8(r.bstrValue()), row.text) << row.name;
        }
    }
}

TEST_F(ComRuntime, PropertyGetAndPut)
{
    ComPtr<IDispatch> d = create();
    // The put takes a UINT, but the object stores a plain int, so the get answers I4 whatever
    // integer type was put.
    ASSERT_EQ(putProperty(d.get(), kCount, Variant::uint_(12)), S_OK);
    Variant v;
    ASSERT_EQ(getProperty(d.get(), kCount, v), S_OK);
    EXPECT_EQ(v.vt(), VT_I4);
    EXPECT_EQ(v.i4Value(), 12);
}

TEST(Variant, CopiesHoldTheirOwnStringsAndReferences)
{
    auto sink = makeEventSink(IDispatch::iid, {});
    Variant a = Variant::dispatch(sink.get());
    {
        Variant b = a;
        Variant c = std::move(b);
        EXPECT_EQ(c.dispatchValue(), sink.get());
    }
    // The copy b added a reference and the move handed it to c, which released it at the end of
    // the block. AddRef returns the new count, so a leaked reference would show as 4.
    EXPECT_EQ(sink->AddRef(), 3u); // sink + a + this AddRef
    sink->Release();
    // The sample mixes characters of three UTF-8 bytes with one of four, which is a surrogate pair
    // in UTF-16, so the round trip covers both branches.
    Variant s = Variant::bstr(u"\u4E2D\u6587 \U0001F600");
    EXPECT_EQ(toUtf8(s.bstrValue()), "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80");
    EXPECT_EQ(toBstr(toUtf8(s.bstrValue())), s.bstrValue());
}
