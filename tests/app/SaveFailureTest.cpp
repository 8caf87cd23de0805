// A run whose progress cannot be saved (the disk fills) says so and ends with a code of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "app/Runner.h"
#include "core/AppConstants.h"
#include "platform/Preferences.h"
#include "scenes/GameContent.h"
#include "support/FullDisk.h"

namespace fs = std::filesystem;
using engine::Preferences;

TEST(SaveFailure, AMissionWonOnAFullDiskEndsWithProgressNotSaved)
{
    // The store is opened, written and closed while the disk still has room. Filling it sooner
    // would make the preparation fail instead of the run under test.
    std::string pattern = (fs::temp_directory_path() / "busdrive-full-disk-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path data = pattern;
    FullDisk disk;
    // A player's store from an earlier run, then the disk fills before this one.
    ASSERT_TRUE(Preferences::Open(data / "prefs.sqlite"));
    // With the marker at 1, InitPreferences does not write its defaults over the level set next.
    Preferences::SetInt("IS_FIRST_TIME", 1);
    Preferences::SetInt(AppConstants::LEVEL, 1);
    ASSERT_TRUE(Preferences::Close());
    FullDisk::full = true;

    Options options;
    options.headless = true;
    options.quiet = true;
    options.dataDir = data.string();
    options.level = 1;
    options.autopilot = true;
    // Both streams are captured apart because the win is looked for on stdout and the save failure
    // on stderr. They are collected before the first expectation, so each failure message can show
    // them.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int rc = RunGame(options);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("level 1: SUCCESS"), std::string::npos) << out << err;
    EXPECT_EQ(rc, kExitProgressNotSaved) << err;
    EXPECT_NE(err.find("progress not saved"), std::string::npos) << err;
    EXPECT_NE(err.find("prefs.sqlite"), std::string::npos) << "names the store: " << err;

    // The flag is static and outlasts the run, so it is cleared before the store is reopened and
    // before another test needs the disk.
    FullDisk::full = false;
    ASSERT_TRUE(Preferences::Open(data / "prefs.sqlite"));
    EXPECT_EQ(Preferences::GetInt(AppConstants::LEVEL), 1) << "the store keeps what was committed before";
    Preferences::Close();
    GameContent::ResetForTests();
    std::error_code ec;
    fs::remove_all(data, ec);
}
