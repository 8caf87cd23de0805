/*
 * Defines the game's sounds, then walks the samples of each clip the audio layer lists, checking
 * that the loudest lies above 0.05 and no higher than 1.0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/Audio.h"
#include "scenes/GameSounds.h"

TEST(SoundTest, EveryClipIsAudibleAndNeverClips)
{
    DefineGameSounds();
    const auto names = engine::Audio::DefinedClips();
    for (const char* needed : {"click", "engine", "door", "music"})
        EXPECT_NE(std::find(names.begin(), names.end(), needed), names.end()) << needed;
    for (const std::string& name : names) {
        const auto clip = engine::Audio::Samples(name);
        ASSERT_TRUE(clip) << name;
        ASSERT_FALSE(clip->empty()) << name;
        float peak = 0;
        for (float v : *clip) {
            // std::max(peak, NaN) returns peak, so without this check a NaN sample would slip past
            // both limits below.
            ASSERT_TRUE(std::isfinite(v)) << name;
            peak = std::max(peak, std::abs(v));
        }
        EXPECT_GT(peak, 0.05f) << name;
        EXPECT_LE(peak, 1.0f) << name;
    }
    EXPECT_FALSE(engine::Audio::Samples("no-such-clip"));
}
