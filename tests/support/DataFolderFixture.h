#pragma once
// A fresh data folder per test, inside a temporary folder of its own; the log stays quiet.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/DataFolder.h"
#include "platform/Log.h"

// The folder itself, for fixtures that derive from another fixture: made by Make, removed (with
// the previous data folder put back) when it goes.
struct TempDataFolder {
    std::filesystem::path dir;   // the test's own temporary folder
    std::filesystem::path root;  // the data folder inside it
    std::filesystem::path previousRoot;

    void Make()
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "busdrive-data-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        root = dir / "data";
        previousRoot = engine::DataFolder::Root();
        engine::DataFolder::SetRoot(root);
        std::string error;
        ASSERT_TRUE(engine::DataFolder::Prepare(error)) << error;
        engine::Log::SetEcho(engine::Log::Echo::None);
    }
    ~TempDataFolder()
    {
        namespace fs = std::filesystem;
        if (dir.empty()) return;
        engine::DataFolder::SetRoot(previousRoot);
        engine::Log::SetEcho(engine::Log::Echo::All);
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);  // a test may have locked it
        fs::remove_all(dir, ec);
    }
};

class DataFolderFixture : public ::testing::Test {
protected:
    TempDataFolder folder;
    std::filesystem::path dir;
    std::filesystem::path root;

    void SetUp() override
    {
        folder.Make();
        dir = folder.dir;
        root = folder.root;
    }
    std::vector<std::string> Listing(const std::filesystem::path& where) const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(where)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Listing() const { return Listing(root); }
};
