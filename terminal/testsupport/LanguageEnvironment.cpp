// The terminal's suites read the language tables from the source tree.
#include "app/StringTable.h"

#include <gtest/gtest.h>

namespace {

class LanguageEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { LanguageModule::setFolder(VUKA_TERMINAL_LANG_SOURCE_DIR); }
    void TearDown() override { LanguageModule::unload(); }
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new LanguageEnvironment);

} // namespace
