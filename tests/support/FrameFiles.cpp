/*
 * Splits a run's folder by file name into frames and results, and compares two runs by their
 * results. Listing and reading go through folderEntries and folderContents, so names arrive sorted
 * and without the lock file. The comparison filters both folders first, then checks the names
 * before the contents.
 */
#include "tests/support/FrameFiles.h"

#include <cstdio>
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

static bool endsWith(const std::string& name, const std::string& end)
{
    // The length test has to come first: for a shorter name the unsigned subtraction would wrap
    // and compare would throw.
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

std::string withoutDisplay() { return "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "; }

std::vector<std::string> framesIn(const std::string& folder)
{
    std::vector<std::string> frames;
    for (const std::string& name : folderEntries(folder))
        if (name.rfind("test", 0) == 0 && name.size() > 4 && endsWith(name, ".png"))
            frames.push_back(name);
    return frames;
}

std::vector<std::string> frameNames(int count)
{
    std::vector<std::string> names;
    char name[32];
    for (int k = 1; k <= count; k++) {
        // Three digits are a minimum: 7 gives test007.png, but 1000 gives test1000.png, which
        // sorts before test101.png, so this order matches that of framesIn only up to 999.
        std::snprintf(name, sizeof name, "test%03d.png", k);
        names.push_back(name);
    }
    return names;
}

std::map<std::string, std::string> resultFiles(const std::string& folder)
{
    std::map<std::string, std::string> files = folderContents(folder);
    for (auto it = files.begin(); it != files.end();) {
        const std::string& name = it->first;
        if (endsWith(name, ".png") || name.find(".mp4") != std::string::npos || name == "knockouts.log" ||
            name == "run.json")
            it = files.erase(it);
        else
            ++it;
    }
    return files;
}

void expectSameResults(const std::string& actual, const std::string& expected)
{
    std::map<std::string, std::string> a = resultFiles(actual), b = resultFiles(expected);
    // Two empty sets would compare equal, so an expected folder without results has to fail here.
    ASSERT_FALSE(b.empty());
    std::vector<std::string> namesA, namesB;
    for (const auto& [name, content] : a)
        namesA.push_back(name);
    for (const auto& [name, content] : b)
        namesB.push_back(name);
    ASSERT_EQ(namesA, namesB);
    for (const auto& [name, content] : b)
        EXPECT_TRUE(a[name] == content) << name << " differs";
}
