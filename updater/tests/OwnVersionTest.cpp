// The updater's own version, as it compares it with the update index, is the build's one.
#include "FileVersion.h"

#include <vuka/VukaVersion.h>

#include <gtest/gtest.h>

TEST(OwnVersion, TheBuiltUpdaterCarriesTheBuildsVersion)
{
    EXPECT_EQ(vukaupdate::GetFileVersionString(VUKAUPDATE_PROGRAM), VUKA_VERSION_TEXT);
}
