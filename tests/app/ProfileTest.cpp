// --profile: the program prints the per-pass table of its frames at exit.
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/FrameProfile.h"

// Runs the real binary for 240 scripted frames with the autopilot on, captures its standard output
// and reads the profile table line by line: a title, a heading, one row for each pass and a last
// row for the whole frame. The order of rows must follow the FramePass values.
TEST(ProfileProgram, PrintsEveryPassWithItsMedianAndP95AtExit)
{
    const std::filesystem::path data = std::filesystem::temp_directory_path() / ("busdrive-profile-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    // The script sits beside the program's own data folder, "run", so one remove_all clears both.
    const std::filesystem::path script = data / "drive.txt";
    std::ofstream(script) << "autopilot on\nframes 240\n";
    const std::string command = std::string(BUSDRIVE_BINARY) + " --headless --quiet --level 1 --vehicle 1 --script " +
                                script.string() + " --profile --data-dir " + data.string() + "/run 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string out;
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe.get())) out += buffer.data();
    EXPECT_EQ(pclose(pipe.release()), 0) << out;
    std::filesystem::remove_all(data);

    std::istringstream in(out);
    std::string line;
    ASSERT_TRUE(std::getline(in, line)) << out;
    EXPECT_EQ(line, "Frame passes over the last 240 frames (microseconds)");
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line.substr(0, 4), "pass");
    double fixedMedian = -1, frameMedian = -1;
    // Runs one past the last pass on purpose: the extra turn reads the "frame" row.
    for (int row = 0; row <= engine::kFramePassCount; ++row) {
        const std::string name =
            row < engine::kFramePassCount ? engine::FrameProfile::Name(static_cast<engine::FramePass>(row)) : "frame";
        ASSERT_TRUE(std::getline(in, line)) << "no row for " << name << " in\n" << out;
        // Fatal, because the numbers are cut out after the name, and substr throws when the line
        // is shorter than that.
        ASSERT_EQ(line.substr(0, name.size()), name) << line;
        double median = -1, p95 = -1;
        std::istringstream numbers(line.substr(name.size()));
        ASSERT_TRUE(numbers >> median >> p95) << line;
        EXPECT_GE(median, 0) << line;
        EXPECT_LE(median, p95) << line;
        // Both values start at -1, so a table without a "fixed" row would fail the check for a
        // time above zero.
        if (name == "fixed") fixedMedian = median;
        if (name == "frame") frameMedian = median;
    }
    // The autopilot drives: physics steps every frame, that pass takes time, the frame at least as much.
    EXPECT_GT(fixedMedian, 0);
    EXPECT_GE(frameMedian, fixedMedian);
}
