// The control object driven directly (not through the plugin): the language refresh of
// InitFXCtrl and the error guard.
#include "server/TFXPanelImpl.h"
#include "service/TFXPanel.h"

#include <PModulePath.h>
#include <wkl/common/PSingletonHolder.h>

#include <platform/base/IniFile.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace platform::com;
namespace fs = std::filesystem;

namespace {
// Gives each test a fresh folder and one control object, which tests call through IDispatch. The
// process id in the folder name keeps parallel runs apart.
class ControlObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("zendra-impl-" + std::to_string(::getpid()));
        // The tests depend on language files being absent at the start, so leftovers must go
        // first.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "update");
        // The module folder is shared by the whole process and has to be set before InitFXCtrl
        // looks for its files.
        wkl::PSingletonHolder<PModulePath>::Instance()->SetFolder(m_dir.string());
        m_object = ComPtr<IDispatch>::adopt(static_cast<Zendra::IFXPanel*>(new Zendra::TFXPanelImpl(m_lock)));
    }
    void TearDown() override
    {
        // The object goes before the folder it works in.
        m_object.reset();
        fs::remove_all(m_dir);
    }
    void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    // Opens the file anew on each call, so it sees what the last InitFXCtrl left on disk.
    std::string version(const char* file)
    {
        return platform::IniFile(m_dir / file).readString("LastUpdate", "last");
    }

    fs::path m_dir;
    // Declared before m_object, so it is destroyed after it; the object was built with a reference
    // to this lock.
    ModuleLock m_lock;
    ComPtr<IDispatch> m_object;
};
} // namespace

TEST_F(ControlObject, InitRefreshesLanguageFilesFromTheUpdateFolderWhenTheVersionDiffers)
{
    // The prefix 20110216 is also the last part of the version text 1.0.20110216.
    write(m_dir / "update" / "20110216_en.txt", "[LastUpdate]\nlast=1.0.20110216\n");
    write(m_dir / "update" / "20110216_chs.txt", "[LastUpdate]\nlast=1.0.20110216\n");
    // lang_en.ini missing: the files are copied (the missing hk source is ignored).
    ASSERT_EQ(invokeMethod(m_object.get(), Zendra::DISPID_InitFXCtrl, {}), S_OK);
    EXPECT_EQ(version("lang_en.ini"), "1.0.20110216");
    EXPECT_EQ(version("lang_chs.ini"), "1.0.20110216");
    EXPECT_FALSE(fs::exists(m_dir / "lang_hk.ini"));
    // One living control object accounts for one lock.
    EXPECT_EQ(m_lock.count(), 1);
    // Current version: nothing is copied again.
    write(m_dir / "update" / "20110216_chs.txt", "[LastUpdate]\nlast=changed\n");
    ASSERT_EQ(invokeMethod(m_object.get(), Zendra::DISPID_ExitInstance, {}), S_OK);
    ASSERT_EQ(invokeMethod(m_object.get(), Zendra::DISPID_InitFXCtrl, {}), S_OK);
    EXPECT_EQ(version("lang_chs.ini"), "1.0.20110216");
    // An older version is replaced.
    write(m_dir / "lang_en.ini", "[LastUpdate]\nlast=1.0.20100101\n");
    ASSERT_EQ(invokeMethod(m_object.get(), Zendra::DISPID_InitFXCtrl, {}), S_OK);
    EXPECT_EQ(version("lang_chs.ini"), "changed");
}

TEST_F(ControlObject, ErrorsCarryTheProgIdAndTheControlsInterface)
{
    // Takes away an error object left by an earlier call, so the one read below belongs to this
    // test.
    getErrorInfo();
    ExcepInfo ex;
    EXPECT_EQ(invokeMethod(m_object.get(), Zendra::DISPID_InitFXCtrl, {}), S_OK);
    EXPECT_EQ(invokeMethod(m_object.get(), Zendra::DISPID_OpenSymbol, {Variant::bstr("EUR/USD"), Variant::i4(1)}),
              S_OK);
    EXPECT_EQ(invokeMethod(m_object.get(), Zendra::DISPID_PutQuote,
                           {Variant::bstr("EUR/USD"), Variant::bstr("1.3"), Variant::bstr(""), Variant::bstr("t")}),
              S_OK);
    // Text that is not a number ends as DISP_E_EXCEPTION. The details are then read from the error
    // object, which names the prog id and the interface.
    EXPECT_EQ(invokeMethod(m_object.get(), Zendra::DISPID_PutQuote,
                           {Variant::bstr("EUR/USD"), Variant::bstr("1.3"), Variant::bstr("abc"), Variant::bstr("t")},
                           nullptr, &ex),
              DISP_E_EXCEPTION);
    auto info = getErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(toUtf8(info->source), "Zendra.FXPanel");
    EXPECT_EQ(info->iid, Zendra::IID_IFXPanel);
    EXPECT_EQ(toUtf8(info->description), "'abc' is not a valid floating point value");
    // Wrong argument types and counts are plain results.
    unsigned argErr = 99;
    // The second entry is text where OpenSymbol takes an integer, hence the zero-based error index
    // 1.
    DispParams p{{Variant::bstr("EUR/USD"), Variant::bstr("1")}};
    EXPECT_EQ(m_object->Invoke(Zendra::DISPID_OpenSymbol, DISPATCH_METHOD, p, nullptr, nullptr, &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 1u);
    EXPECT_EQ(invokeMethod(m_object.get(), Zendra::DISPID_AddSymbol, {}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(invokeMethod(m_object.get(), 999, {}), DISP_E_MEMBERNOTFOUND);
    // Without a window every method reports the error instead of failing.
    ComPtr<IControlWindow> window = m_object.query<IControlWindow>();
    // The object outlives its window, so the next call still reaches it and can report an error.
    ASSERT_EQ(window->DestroyWindow(), S_OK);
    EXPECT_EQ(invokeMethod(m_object.get(), Zendra::DISPID_AddSymbol, {Variant::bstr("X")}, nullptr, &ex),
              DISP_E_EXCEPTION);
}
