// docs/parameters.md is the page the parameter tables make: a parameter
// added, renamed, or given another default, unit or range without the page
// written again (scripts/update-parameter-page) fails here.
#include <gtest/gtest.h>

#include <string>

#include "scenarios/ParameterPage.h"
#include "tests/support/TestSupport.h"

TEST(ParameterPage, IsUpToDate)
{
    std::string page = readFile(std::string(TISSUE_SOURCE_DIR) + "/docs/parameters.md");
    EXPECT_TRUE(page == parameterPage()) << "docs/parameters.md is out of date: run scripts/update-parameter-page";
    for (const char* key : {"`TPwnt`", "`adhesion.stem.substrate`", "`medium.transfer`", "`wall_count`"})
        EXPECT_NE(page.find(key), std::string::npos) << key;
}
